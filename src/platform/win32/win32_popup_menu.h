#pragma once

#include "platform/popup_menu.h"

// The first submenu of a menu resource, tracked at a screen point; the system posts the chosen
// command to the owner. The owner is made the foreground window first, so a click elsewhere or
// Escape closes the menu.
class PopupMenuWin32 final : public PopupMenu {
 public:
  void track(int menuResource, Point screen, WindowHandle owner) override;
};
