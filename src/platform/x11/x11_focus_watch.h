#pragma once

#include <X11/Xlib.h>

#include <functional>

#include "platform/focus_watch.h"
#include "platform/x11/x11_display.h"

// Follows the window manager's active window: the root window's _NET_ACTIVE_WINDOW property,
// told by PropertyNotify (no polling). The window is described by its WM_CLASS, its
// _NET_WM_NAME (or WM_NAME) and the executable of its _NET_WM_PID. Windows of programs on a
// Wayland desktop are seen only when they run through XWayland.
class FocusWatchX11 final : public FocusWatch, public EventTargetX11 {
 public:
  explicit FocusWatchX11(DisplayX11& display) : display_(display) {}
  ~FocusWatchX11() override;
  FocusWatchX11(const FocusWatchX11&) = delete;
  FocusWatchX11& operator=(const FocusWatchX11&) = delete;

  void listen(std::function<void(const FocusedWindow&)> changed) override;

  void handleEvent(const XEvent& event) override;

 private:
  Window activeWindow();
  FocusedWindow describe(Window window);

  DisplayX11& display_;
  std::function<void(const FocusedWindow&)> changed_;
  Window active_ = 0;
};
