#pragma once

#include <X11/Xlib.h>

#include <string>

#include "platform/tray_icon.h"
#include "platform/x11/x11_display.h"
#include "platform/x11/x11_tooltip.h"

// The tray icon as a small X window docked into the desktop's system tray through the XEmbed
// tray protocol. Left and right presses on it are posted to its window as kMessageTrayNotify.
// With no tray running the icon waits, and docks as soon as a tray announces itself. When the
// tray goes away the owner is told as by a left click, so a window hidden to the tray comes
// back. One icon per object: adding again replaces the icon.
class TrayIconX11 final : public TrayIcon, public EventTargetX11 {
 public:
  explicit TrayIconX11(DisplayX11& display);
  ~TrayIconX11() override;
  TrayIconX11(const TrayIconX11&) = delete;
  TrayIconX11& operator=(const TrayIconX11&) = delete;

  void add(WindowHandle window, int iconId, int iconResource, std::string_view tip) override;
  void setTip(std::string_view tip) override;
  void remove(WindowHandle window, int iconId) override;
  // Whether a tray has taken the icon's window in.
  bool isShown() const override { return docked_; }
  // The icon's own X window; 0 while there is no icon.
  Window iconWindow() const { return iconWindow_; }

  void handleEvent(const XEvent& event) override;

 private:
  void requestDock();
  void setDocked(bool docked);
  void hideTip();
  void paint();
  void destroyIcon();

  DisplayX11& display_;
  Atom selection_;
  Window iconWindow_ = 0;
  Window manager_ = 0;
  WindowHandle owner_ = kNoWindow;
  int iconId_ = 0;
  bool docked_ = false;
  int size_ = 0;
  std::string tip_;
  TooltipX11 tooltip_;
};
