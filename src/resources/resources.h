#pragma once

#include <cstdint>
#include <span>
#include <string_view>

// The program's resources: the icon and the tray menu. On Windows they are
// compiled into the executable from veltrad.rc; other backends read the menu
// from here and load the icon from its image file.

inline constexpr int kIconResource = 101;
inline constexpr int kTrayMenuResource = 102;

// The identifier the main window's tray icon is added with; the tray reports it back with every
// click on the icon.
inline constexpr int kMainTrayIconId = 0;

inline constexpr std::uint32_t kCommandShow = 40003;
inline constexpr std::uint32_t kCommandExit = 40004;
inline constexpr std::uint32_t kCommandGraph = 40005;

struct MenuItem {
  std::uint32_t command;
  std::string_view text;  // UTF-8
};

// The items of a menu resource, top to bottom; empty for an unknown resource.
std::span<const MenuItem> menuItems(int menuResource);
