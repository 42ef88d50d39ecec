#include "platform/fake/fake_popup_menu.h"

#include "platform/window_messages.h"

void PopupMenuFake::track(const std::vector<MenuItem>& items, Point screen, WindowHandle owner) {
  shown_.push_back({items, screen, owner});
  if (whileOpen_) {
    std::exchange(whileOpen_, nullptr)();
  }
  std::optional<std::uint32_t> choice;
  if (!choices_.empty()) {
    choice = choices_.front();
    choices_.pop_front();
  }
  // A request to end closes the menu as if dismissed.
  if (choice && !windows_.modalWork().endPending()) {
    windows_.postMessage(owner, kMessageCommand, *choice, 0);
  }
}
