#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/geometry.h"
#include "platform/window_system.h"

// One row of a context menu: a command, or a submenu when `submenu` has rows. Texts are UTF-8.
struct MenuItem {
  std::uint32_t command = 0;  // posted to the owner when chosen; unused for a submenu
  std::string text;
  bool checked = false;  // a check mark in the column left of the text
  std::vector<MenuItem> submenu;

  bool operator==(const MenuItem&) const = default;
};

inline MenuItem commandItem(std::uint32_t command, std::string text, bool checked = false) {
  MenuItem item;
  item.command = command;
  item.text = std::move(text);
  item.checked = checked;
  return item;
}

inline MenuItem submenuItem(std::string text, std::vector<MenuItem> submenu) {
  MenuItem item;
  item.text = std::move(text);
  item.submenu = std::move(submenu);
  return item;
}

// A context menu, described as data so the program builds it as it stands at that moment (which
// profile is in force, whether the program starts with the session).
class PopupMenu {
 public:
  virtual ~PopupMenu() = default;

  // Shows `items` with the menu's top-left corner at `screen` (screen coordinates) and returns
  // once it closed. A chosen item is posted to `owner` as kMessageCommand with the item's
  // command identifier in wParam and 0 in lParam; dismissing the menu sends nothing.
  virtual void track(const std::vector<MenuItem>& items, Point screen, WindowHandle owner) = 0;
};
