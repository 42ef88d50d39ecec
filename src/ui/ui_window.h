#pragma once

#include <cstdint>
#include <string_view>

#include "platform/geometry.h"
#include "platform/window_system.h"

// Root of the widget class tree. All state and operations live in UI_Window.
class UI_Core {};

// An object bound to one window of the window system. One static procedure,
// windowProcedure, finds the object of a window and hands it every message;
// handleMessage maps the messages it knows onto the virtual operations below,
// in this fixed order, and a class overrides only what it needs. The binding
// is made once, during the creation message, and never removed, so an object
// must outlive its window. Objects are always destroyed through their own
// class: the class tree has no virtual destructor, and the classes objects are
// made of are final, so that no object can be destroyed through a base.
// The default mouse tracking reports each mouse event to the window's owner as the command
// (id + event) & 0xFFFF, event 0 to 7 (moved, pressed and released with either button). The
// slots stay as the toolkit has them: a window of this project keeps its own commands clear of
// its id's eight, and its owner ignores them.
inline constexpr std::uint32_t kTrackingCommandCount = 8;

class UI_Window : public UI_Core {
 public:
  // Control identifier; its low 16 bits are what the window reports in kMessageCommand.
  std::int32_t id = -1;
  WindowHandle handle = kNoWindow;
  // The window the default mouse operations notify.
  WindowHandle owner = kNoWindow;
  // The window is shown; only the main window keeps it.
  bool shown = false;
  // The class background colour, and the colour behind painted text.
  Color backColor = 0x4A4A4A;
  bool leftHeld = false;    // a left press began on this window and has not ended
  bool rightHeld = false;   // a right press began on this window and has not ended
  Point cursorPos;          // screen coordinates, at the last mouse event that records it
  Point anchorPos;          // screen coordinates, at the press, advanced at every drag step
  bool alignRight = false;  // strings drawn for this window are right-aligned in its client area
  Point dragDelta;          // screen pixels moved between the two last drag steps

  // Slot 0: maps a message onto the operations below; returns the procedure's result.
  virtual LResult handleMessage(WindowHandle window, std::uint32_t message, WParam wParam,
                                LParam lParam);
  virtual void onTrayNotify(WParam wParam, LParam lParam);
  virtual void onClose();
  virtual void onSpareNotify();
  virtual void onEnterIdle();
  virtual void onNotify();
  virtual void onSize();
  virtual void onMove();
  virtual void onPaint();
  virtual void onActivate();
  virtual void onSpareEvent();
  virtual void onActivateApp(int active, int reserved);
  virtual void onMouseActivate(WParam wParam, std::uint32_t low, std::uint32_t high);
  virtual void onMouseWheel(WParam wParam);
  // Mouse operations: keys is the message's wParam; x and y are the low and the
  // high 16 bits of its lParam (client coordinates), unsigned, 0 to 65535.
  virtual void onLButtonDblClk(WParam keys, std::uint32_t x, std::uint32_t y);
  virtual void onLButtonDown(WParam keys, std::uint32_t x, std::uint32_t y);
  virtual void onSpareMouse(WParam keys, std::uint32_t x, std::uint32_t y);
  virtual void onLButtonUp(WParam keys, std::uint32_t x, std::uint32_t y);
  virtual void onRButtonDown(WParam keys, std::uint32_t x, std::uint32_t y);
  virtual void onRButtonUp(WParam keys, std::uint32_t x, std::uint32_t y);
  virtual void onMouseMove(WParam keys, std::uint32_t x, std::uint32_t y);
  virtual void onCommand(WParam wParam, LParam lParam);
  virtual void onKeyDown(WParam wParam, LParam lParam);
  virtual void onKeyUp(WParam wParam, LParam lParam);
  virtual void onChar(WParam wParam, LParam lParam);
  // Registers a class and creates a hidden top-level window bound to this
  // object. x, y, width and height are the outer rectangle in screen pixels;
  // icon is a resource number, cursor a system cursor identifier.
  virtual void create(WindowSystem& system, int icon, int cursor, Color backgroundColor,
                      std::string_view className, std::string_view title, std::uint32_t style,
                      int x, int y, int width, int height);
  // Registers a class and creates a hidden child window of `parent` bound to
  // this object; x and y are in the parent's client area.
  virtual void createChild(WindowSystem& system, std::int32_t id, Color backgroundColor,
                           std::string_view className, WindowHandle notify, WindowHandle parent,
                           int x, int y, int width, int height);

  // The procedure of every class the toolkit registers.
  static LResult windowProcedure(WindowSystem& system, WindowHandle window, std::uint32_t message,
                                 WParam wParam, LParam lParam);

 protected:
  // The window system of this object's window; set by the creators before the
  // window exists. Null until then.
  WindowSystem* system = nullptr;
};
