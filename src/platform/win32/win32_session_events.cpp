#include "platform/win32/win32_session_events.h"

#include <windows.h>

#include <utility>

#include "platform/win32/win32_handle.h"

SessionEventsWin32::SessionEventsWin32(WindowSystemWin32& windows, TrayIconWin32& tray,
                                       InstanceGuardWin32& guard)
    : windows_(windows),
      tray_(tray),
      showRequest_(guard.showRequestMessage()),
      taskbarCreated_(RegisterWindowMessageW(L"TaskbarCreated")) {
  windows_.setMessageFilter(
      [this](WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam) {
        return filter(window, message, wParam, lParam);
      });
}

SessionEventsWin32::~SessionEventsWin32() {
  windows_.setMessageFilter(nullptr);
}

std::optional<LResult> SessionEventsWin32::filter(WindowHandle window, std::uint32_t message,
                                                  WParam wParam, LParam) {
  if (message == taskbarCreated_ && taskbarCreated_ != 0) {
    tray_.taskbarCreated();
    return 0;
  }
  if (listener_ == nullptr) {
    return std::nullopt;
  }
  if (message == showRequest_ && showRequest_ != 0) {
    listener_->showRequested();
    SetForegroundWindow(toHwnd(window));
    return 0;
  }
  switch (message) {
    case WM_QUERYENDSESSION:
      return TRUE;
    case WM_ENDSESSION:
      // The process may be ended as soon as this returns.
      if (wParam != FALSE) {
        listener_->sessionEnding();
      }
      return 0;
    case WM_SYSCOMMAND:
      // The default handling of this command sends the close request before it returns.
      closingFromFrame_ = (wParam & 0xFFF0) == SC_CLOSE;
      return std::nullopt;
    case WM_CLOSE:
      if (std::exchange(closingFromFrame_, false)) {
        return std::nullopt;
      }
      listener_->endRequested();
      return 0;
    default:
      return std::nullopt;
  }
}
