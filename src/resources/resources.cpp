#include "resources/resources.h"

#include <cassert>
#include <utility>

std::vector<MenuItem> trayMenu(const TrayMenuState& state) {
  const bool usesMain = !state.followsFocus && state.pinned.empty();
  std::vector<MenuItem> profiles{
      commandItem(kCommandProfileFollowFocus, "自動", state.followsFocus),
      commandItem(kCommandProfileMain, "標準", usesMain)};
  assert(state.profiles.size() <= kCommandProfilePinEnd - kCommandProfilePinFirst);
  for (std::size_t index = 0; index < state.profiles.size(); ++index) {
    const std::string& name = state.profiles[index];
    profiles.push_back(commandItem(kCommandProfilePinFirst + static_cast<std::uint32_t>(index),
                                   name, !state.followsFocus && name == state.pinned));
  }
  profiles.push_back(commandItem(kCommandProfileNew, "新規…"));
  return {commandItem(kCommandShow, "表示"), commandItem(kCommandGraph, "グラフ"),
          submenuItem("プロファイル", std::move(profiles)),
          commandItem(kCommandStartWithSession, "ログイン時に起動", state.startsWithSession),
          commandItem(kCommandExit, "終了")};
}
