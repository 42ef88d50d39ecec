#pragma once

#include "platform/geometry.h"
#include "platform/window_system.h"

// A context menu. Its items come from a menu resource (resources/resources.h).
class PopupMenu {
 public:
  virtual ~PopupMenu() = default;

  // Shows the menu of resource `menuResource` with its top-left corner at
  // `screen` (screen coordinates) and returns once it closed. A chosen item is
  // posted to `owner` as kMessageCommand with the item's command identifier in
  // wParam and 0 in lParam; dismissing the menu sends nothing.
  virtual void track(int menuResource, Point screen, WindowHandle owner) = 0;
};
