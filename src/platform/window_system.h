#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/canvas.h"
#include "platform/geometry.h"
#include "platform/modal_work.h"
#include "platform/wake_signal.h"

// A window, as the window system names it. Handles are never reused, so a stale handle names no
// window and every call with it does nothing.
enum class WindowHandle : std::uintptr_t {};
inline constexpr WindowHandle kNoWindow{};

// Message parameters, sized like the Windows ones: wParam an unsigned and lParam a signed
// pointer-sized integer; a window procedure's result is signed pointer-sized too.
using WParam = std::uintptr_t;
using LParam = std::intptr_t;
using LResult = std::intptr_t;

struct WindowMessage {
  WindowHandle window = kNoWindow;  // kNoWindow for the quit message and other thread messages
  std::uint32_t id = 0;             // the message identifier (window_messages.h)
  WParam wParam = 0;
  LParam lParam = 0;
};

// The creation message carries a pointer to this record in its lParam. The creation parameter is
// its first member, so the record reads the same on every backend.
struct CreationRecord {
  void* parameter = nullptr;
};

class WindowSystem;

// Handles every message of the windows of a class. `system` is the window system that calls it,
// for the calls the procedure makes back (user data, default procedure, painting).
using WindowProcedure = LResult (*)(WindowSystem& system, WindowHandle window,
                                    std::uint32_t message, WParam wParam, LParam lParam);

struct WindowClass {
  std::string_view name;                // UTF-8; classes are found by exact name
  WindowProcedure procedure = nullptr;  // receives every message of the class's windows
  int icon = 0;                         // resource number of the class icon; 0 for none
  int cursor = 0;                       // system cursor identifier, e.g. kCursorArrow
  Color background = 0;                 // erasing fills the client area with this colour
};

// The windows of the program: a tree of top-level and child windows, their message queue and
// their painting. Everything runs on the thread that created the windows.
class WindowSystem {
 public:
  virtual ~WindowSystem() = default;

  // What the menus and dialogs that wait for the user keep running meanwhile.
  ModalWork& modalWork() { return modalWork_; }

  // Registers a window class. A class whose name is taken is not registered again (false); the
  // first registration stays in force.
  virtual bool registerClass(const WindowClass& windowClass) = 0;
  // Creates a window of a registered class and returns it, or kNoWindow if the class (or the
  // parent) does not exist. `position` is the top-left corner of the outer rectangle, in screen
  // coordinates for a top-level window (no parent) and in the parent's client coordinates for a
  // child; `size` is the outer size in pixels. The creation message reaches the window procedure
  // before this returns, with `creationParameter` in the CreationRecord its lParam points to.
  // With kStyleVisible in `style` the window is shown as it is created.
  virtual WindowHandle createWindow(std::string_view className, std::string_view title,
                                    std::uint32_t style, Point position, Size size,
                                    WindowHandle parent, void* creationParameter) = 0;
  // Sends the destroy message to the window, then to each of its descendants (parents before
  // children), and removes them all.
  virtual void destroyWindow(WindowHandle window) = 0;
  // kShowShow or kShowHide; returns whether the window was shown before. The first showing sends
  // the size message (kSizeRestored, client width and height) before this returns.
  virtual bool showWindow(WindowHandle window, int command) = 0;
  // Moves the window to `position` (as for createWindow) and gives it the outer `size`, each
  // unless the matching flag is set, and puts it above its siblings.
  virtual void setWindowPosition(WindowHandle window, Point position, Size size,
                                 std::uint32_t flags) = 0;
  static constexpr std::uint32_t kKeepSize = 0x0001;
  static constexpr std::uint32_t kKeepPosition = 0x0002;
  // The outer rectangle in screen coordinates.
  virtual Rect windowRect(WindowHandle window) = 0;
  // The client area in its own coordinates: {0, 0, width, height}.
  virtual Rect clientRect(WindowHandle window) = 0;
  // Converts a point from screen coordinates to the window's client coordinates.
  virtual Point screenToClient(WindowHandle window, Point screen) = 0;

  // Marks the whole window, and every window inside it, as needing a paint; with `erase` the
  // background is filled with the class colour before the paint.
  virtual void invalidate(WindowHandle window, bool erase) = 0;
  // Paints now, before returning: the window if it needs it, then each descendant that needs it.
  virtual void update(WindowHandle window) = 0;
  // One window inside `parent` whose content changed, for repaintNow.
  struct Repaint {
    WindowHandle window;
    bool erase;  // the background first, as invalidate's
  };
  // Paints each of `windows` (all inside `parent`) now, as invalidating each and then updating
  // `parent` would. A backend where a round through the system's invalidation costs more than
  // the paint itself paints them directly; a hidden window is painted when it shows.
  virtual void repaintNow(WindowHandle parent, std::span<const Repaint> windows) {
    for (const Repaint& repaint : windows) {
      invalidate(repaint.window, repaint.erase);
    }
    update(parent);
  }
  // Starts painting the window: erases where asked, marks it painted and returns the canvas to
  // draw with, valid until endPaint.
  virtual Canvas& beginPaint(WindowHandle window) = 0;
  // Ends the paint that beginPaint started and shows what was drawn.
  virtual void endPaint(WindowHandle window) = 0;

  // Queues a message for the window (kNoWindow queues a thread message that goes to no window).
  virtual void postMessage(WindowHandle window, std::uint32_t message, WParam wParam,
                           LParam lParam) = 0;
  // Copies the next message into `message` without taking it from the queue; false when none
  // waits. Posted messages come first, then quit, then a paint for a window that needs one.
  virtual bool peekMessage(WindowMessage& message) = 0;
  // Takes the next message, waiting for one if none waits; false when it is the quit message
  // (its wParam holds the exit code).
  virtual bool getMessage(WindowMessage& message) = 0;
  // Returns when a message waits, when wakeSignal was raised since the last wait, or after
  // `milliseconds`, whichever comes first. True when a message waits: a loop that looks into
  // the queue only then spends nothing on an empty one. A backend whose every look into the
  // queue is dear may, in a run of waits shorter than a few milliseconds, look only every few
  // milliseconds; a message then waits that long at most.
  virtual bool waitMessageFor(int milliseconds) = 0;
  // Raised from any thread to end waitMessageFor early.
  virtual WakeSignal& wakeSignal() = 0;
  // Hands a message taken with getMessage to its window's procedure and returns its result.
  virtual LResult dispatchMessage(const WindowMessage& message) = 0;
  // Calls the window's procedure now and returns its result; 0 when the window does not exist.
  virtual LResult sendMessage(WindowHandle window, std::uint32_t message, WParam wParam,
                              LParam lParam) = 0;
  // Queues the quit message with `exitCode` as its wParam.
  virtual void postQuit(int exitCode) = 0;
  // What a window procedure returns for a message it does not handle itself: a paint only
  // validates, a close request destroys the window, anything else gives 0.
  virtual LResult defaultProcedure(WindowHandle window, std::uint32_t message, WParam wParam,
                                   LParam lParam) = 0;

  // Sends every pointer message to `window` wherever the pointer is, until releaseCapture;
  // returns the window that held the capture before.
  virtual WindowHandle setCapture(WindowHandle window) = 0;
  virtual void releaseCapture() = 0;
  // The pointer position in screen coordinates.
  virtual Point cursorPosition() = 0;
  // Whether the key (a virtual-key code) was down when the last key message was taken from the
  // queue.
  virtual bool isKeyDown(std::uint32_t virtualKey) = 0;
  // The primary screen in pixels.
  virtual Size screenSize() = 0;

  // One pointer-sized slot per window for its owner; null until set.
  virtual void setUserData(WindowHandle window, void* data) = 0;
  virtual void* userData(WindowHandle window) = 0;

 private:
  ModalWork modalWork_;
};
