#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/window_system.h"

class PanelFontsWin32;

// The window system of Windows itself: real top-level and child windows, the thread's message
// queue and GDI painting. A WindowHandle holds the window's HWND. Titles and class names are
// UTF-8 here and UTF-16 at the system. One window procedure of our own serves every class and
// hands each message to the WindowProcedure the class was registered with.
class WindowSystemWin32 final : public WindowSystem {
 public:
  WindowSystemWin32();
  WindowSystemWin32(const WindowSystemWin32&) = delete;
  WindowSystemWin32& operator=(const WindowSystemWin32&) = delete;
  ~WindowSystemWin32() override;

  bool registerClass(const WindowClass& windowClass) override;
  WindowHandle createWindow(std::string_view className, std::string_view title, std::uint32_t style,
                            Point position, Size size, WindowHandle parent,
                            void* creationParameter) override;
  void destroyWindow(WindowHandle window) override;
  bool showWindow(WindowHandle window, int command) override;
  void setWindowPosition(WindowHandle window, Point position, Size size,
                         std::uint32_t flags) override;
  Rect windowRect(WindowHandle window) override;
  Rect clientRect(WindowHandle window) override;
  Point screenToClient(WindowHandle window, Point screen) override;

  void invalidate(WindowHandle window, bool erase) override;
  void update(WindowHandle window) override;
  void repaintNow(WindowHandle parent, std::span<const Repaint> windows) override;
  Canvas& beginPaint(WindowHandle window) override;
  void endPaint(WindowHandle window) override;

  void postMessage(WindowHandle window, std::uint32_t message, WParam wParam,
                   LParam lParam) override;
  bool peekMessage(WindowMessage& message) override;
  bool getMessage(WindowMessage& message) override;
  bool waitMessageFor(int milliseconds) override;
  WakeSignal& wakeSignal() override { return wake_; }
  LResult dispatchMessage(const WindowMessage& message) override;
  LResult sendMessage(WindowHandle window, std::uint32_t message, WParam wParam,
                      LParam lParam) override;
  void postQuit(int exitCode) override;
  LResult defaultProcedure(WindowHandle window, std::uint32_t message, WParam wParam,
                           LParam lParam) override;

  WindowHandle setCapture(WindowHandle window) override;
  void releaseCapture() override;
  Point cursorPosition() override;
  bool isKeyDown(std::uint32_t virtualKey) override;
  Size screenSize() override;

  void setUserData(WindowHandle window, void* data) override;
  void* userData(WindowHandle window) override;

  // Sees every message of our top-level windows before their procedure does: for what the
  // system tells every top-level window (the session's end, a re-created taskbar), which the
  // toolkit does not handle. A result ends the message there; nothing passes it on.
  using MessageFilter =
      std::function<std::optional<LResult>(WindowHandle, std::uint32_t, WParam, LParam)>;
  void setMessageFilter(MessageFilter filter) { filter_ = std::move(filter); }
  const MessageFilter& messageFilter() const { return filter_; }

 private:
  struct Paint;  // one BeginPaint..EndPaint of one window

  // An auto-reset event for the wait on messages and a flag in the process's own memory for the
  // short waits: the wait that sees either raised also takes it back.
  class WakeEvent final : public WakeSignal {
   public:
    WakeEvent();
    ~WakeEvent() override;
    WakeEvent(const WakeEvent&) = delete;
    WakeEvent& operator=(const WakeEvent&) = delete;
    void raise() override;
    void* handle() const { return event_; }
    // Returns when raised or after `milliseconds`, without looking at messages.
    void waitShort(int milliseconds);
    // Takes back a raise not yet waited for, from the flag and the event: true if there was one.
    bool takeBack();

   private:
    void* event_ = nullptr;  // HANDLE
    std::atomic<long> raised_{0};
  };

  // The procedure of each class registered through this object, by UTF-8 class name.
  std::map<std::string, WindowProcedure, std::less<>> procedures_;
  std::map<WindowHandle, std::unique_ptr<Paint>> paints_;
  // The window that repaintNow paints and the device context it got for it, while its paint
  // runs.
  std::optional<std::pair<WindowHandle, void*>> directPaint_;  // void*: HDC
  std::unique_ptr<PanelFontsWin32> fonts_;
  WakeEvent wake_;
  // When waitMessageFor last looked at the queue, in milliseconds of the performance counter.
  std::optional<std::int64_t> lastLookMs_;
  MessageFilter filter_;
};
