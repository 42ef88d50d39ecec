#pragma once

#include <cstddef>
#include <string_view>

#include "platform/canvas.h"
#include "ui/ui_window.h"

// Common base of the child widgets.
class UI_SubWindow : public UI_Window {
 public:
  // Receives a button's click notification.
  WindowHandle notifyWindow = kNoWindow;

  // The face every string is drawn in; backends without it use a face with
  // comparable metrics.
  static constexpr std::string_view kFontFace = "ＭＳ Ｐゴシック";

  // Draws the first `count` bytes of `text` (UTF-8) during a paint, in a font
  // of `height` pixels, with the character cells filled with `background`.
  // (x, y) is the start in client coordinates; when `rightAligned` is set, x is
  // replaced by the client width minus the measured width of the whole text.
  void drawString(Canvas& canvas, int height, Color background, Color foreground, int x, int y,
                  std::string_view text, std::size_t count, bool rightAligned);
};
