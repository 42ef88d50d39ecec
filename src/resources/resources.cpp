#include "resources/resources.h"

namespace {

constexpr MenuItem kTrayMenu[] = {
    {kCommandShow, "表示"}, {kCommandGraph, "グラフ"}, {kCommandExit, "終了"}};

}  // namespace

std::span<const MenuItem> menuItems(int menuResource) {
  if (menuResource == kTrayMenuResource) {
    return kTrayMenu;
  }
  return {};
}
