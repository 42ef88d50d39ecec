#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "ui/ui_sub_window.h"

// A one-line text display. Its owner assigns `text` or `textColor` and then
// asks for a repaint (WindowSystem::invalidate); only the character cells are
// painted, so a shorter text leaves the tail of a longer one unless the
// repaint erases.
class UI_Text final : public UI_SubWindow {
 public:
  std::int32_t fontHeight = 0;  // pixels; the window height given at creation
  std::string text;             // UTF-8
  Color textColor = 0xFFFFFF;

  // Creates the window at (0, 0) in `parent`, `width` x `height` pixels, shown,
  // with a copy of `text` as its content.
  void createText(WindowSystem& system, std::int32_t id, std::string_view text,
                  WindowHandle notifyWindow, WindowHandle parent, int width, int height);

  void onPaint() override;
};
