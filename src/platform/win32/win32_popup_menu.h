#pragma once

#include "platform/modal_work.h"
#include "platform/popup_menu.h"

// A menu built from its description, tracked at a screen point; the system posts the chosen
// command to the owner. The owner is made the foreground window first, so a click elsewhere or
// Escape closes the menu. While it is open the program's passes go on (`work`), and a request to
// end closes it.
class PopupMenuWin32 final : public PopupMenu {
 public:
  explicit PopupMenuWin32(ModalWork& work) : work_(work) {}
  void track(const std::vector<MenuItem>& items, Point screen, WindowHandle owner) override;

 private:
  ModalWork& work_;
};
