#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "platform/popup_menu.h"
#include "platform/window_system.h"

// Records every menu shown; the user's choice is scripted by the test beforehand.
class PopupMenuFake final : public PopupMenu {
 public:
  struct Shown {
    std::vector<MenuItem> items;
    Point screen;
    WindowHandle owner;
  };

  explicit PopupMenuFake(WindowSystem& windows) : windows_(windows) {}

  // The user's next choice: a command identifier, or nothing to dismiss the
  // menu. A menu shown with no scripted choice is dismissed.
  void scriptChoice(std::optional<std::uint32_t> command) { choices_.push_back(command); }
  // Runs `action` while the next menu is open, before the user chooses; it stands for the
  // menu's modal loop and runs the program's passes itself (WindowSystem::modalWork). A request
  // to end made meanwhile dismisses the menu.
  void scriptWhileOpen(std::function<void()> action) { whileOpen_ = std::move(action); }
  const std::vector<Shown>& shown() const { return shown_; }

  void track(const std::vector<MenuItem>& items, Point screen, WindowHandle owner) override;

 private:
  WindowSystem& windows_;
  std::deque<std::optional<std::uint32_t>> choices_;
  std::function<void()> whileOpen_;
  std::vector<Shown> shown_;
};
