#pragma once

#include <string_view>

#include "platform/window_system.h"

// An icon in the desktop's notification area (the system tray). Mouse
// presses on it reach `window` as kMessageTrayNotify with the icon identifier
// in wParam and the mouse message (kMessageLeftButtonDown, ...) in lParam.
class TrayIcon {
 public:
  virtual ~TrayIcon() = default;

  // Shows the icon; `iconResource` names the image, `tip` (UTF-8) is shown on hover.
  virtual void add(WindowHandle window, int iconId, int iconResource, std::string_view tip) = 0;
  // Shows `tip` (UTF-8) on hover from now on.
  virtual void setTip(std::string_view tip) = 0;
  // Takes the icon away again.
  virtual void remove(WindowHandle window, int iconId) = 0;
  // Whether a tray shows the icon now. Without one, a hidden window could not be brought back.
  virtual bool isShown() const = 0;
};
