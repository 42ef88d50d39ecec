#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/popup_menu.h"

// The program's resources: the icon and the commands of the tray menu. On Windows the icon is
// compiled into the executable from veltrad.rc; other backends load it from its image file.

inline constexpr int kIconResource = 101;

// The identifier the main window's tray icon is added with; the tray reports it back with every
// click on the icon.
inline constexpr int kMainTrayIconId = 0;

inline constexpr std::uint32_t kCommandShow = 40003;
inline constexpr std::uint32_t kCommandExit = 40004;
inline constexpr std::uint32_t kCommandGraph = 40005;
inline constexpr std::uint32_t kCommandStartWithSession = 40006;
inline constexpr std::uint32_t kCommandProfileFollowFocus = 40010;
inline constexpr std::uint32_t kCommandProfileMain = 40011;
inline constexpr std::uint32_t kCommandProfileNew = 40012;
// Pins the profile at index (command - kCommandProfilePinFirst) of the switcher's list.
inline constexpr std::uint32_t kCommandProfilePinFirst = 41000;
inline constexpr std::uint32_t kCommandProfilePinEnd = 42000;

// What the tray menu shows as it stands when the user opens it.
struct TrayMenuState {
  std::vector<std::string> profiles;  // names, in the order the pin commands number them
  bool followsFocus = true;           // 自動 is checked
  std::string pinned;                 // the pinned profile, "" when none is
  bool startsWithSession = false;
};

// The tray menu: 表示, グラフ, the プロファイル submenu (自動, 標準, each profile, 新規…),
// ログイン時に起動 and 終了.
std::vector<MenuItem> trayMenu(const TrayMenuState& state);
