#pragma once

#include <optional>

#include "platform/session_events.h"
#include "platform/win32/win32_instance_guard.h"
#include "platform/win32/win32_tray_icon.h"
#include "platform/win32/win32_window.h"

// The requests from outside on Windows, as messages to our top-level windows: the session's end
// (logoff, shutdown), a close asked by another program, a later start's request for the window
// and the re-created taskbar.
class SessionEventsWin32 final : public SessionEvents {
 public:
  SessionEventsWin32(WindowSystemWin32& windows, TrayIconWin32& tray, InstanceGuardWin32& guard);
  ~SessionEventsWin32() override;
  SessionEventsWin32(const SessionEventsWin32&) = delete;
  SessionEventsWin32& operator=(const SessionEventsWin32&) = delete;

  void listen(SessionListener* listener) override { listener_ = listener; }

 private:
  std::optional<LResult> filter(WindowHandle window, std::uint32_t message, WParam wParam,
                                LParam lParam);

  WindowSystemWin32& windows_;
  TrayIconWin32& tray_;
  unsigned showRequest_;
  unsigned taskbarCreated_;
  SessionListener* listener_ = nullptr;
  // A close that the window's own frame asked for (close box, system menu, Alt+F4) hides the
  // window; any other close request comes from another program and ends the program.
  bool closingFromFrame_ = false;
};
