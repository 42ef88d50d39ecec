#include "platform/fake/fake_tray_icon.h"

#include <string>

void TrayIconFake::add(WindowHandle window, int iconId, int iconResource, std::string_view tip) {
  icons_.push_back({window, iconId, iconResource, std::string(tip)});
  calls_.push_back("add " + std::to_string(iconId));
}

void TrayIconFake::remove(WindowHandle window, int iconId) {
  std::erase_if(icons_,
                [&](const Icon& icon) { return icon.window == window && icon.iconId == iconId; });
  calls_.push_back("remove " + std::to_string(iconId));
}

void TrayIconFake::setTip(std::string_view tip) {
  for (Icon& icon : icons_) {
    icon.tip = tip;
  }
}
