#pragma once

#include <windows.h>

#include "platform/canvas.h"

// Paints on the device context of one paint (BeginPaint to EndPaint) of a window, in its client
// coordinates. Brushes and fonts are made for one call and deleted after it.
class CanvasWin32 final : public Canvas {
 public:
  explicit CanvasWin32(HDC deviceContext) : deviceContext_(deviceContext) {}

  void fillRect(const Rect& rect, Color color) override;
  void roundRect(const Rect& rect, Size corner, Color fill, Color outline) override;
  void drawText(Point origin, const TextFont& font, std::string_view text, Color textColor,
                Color background) override;
  int textWidth(const TextFont& font, std::string_view text) override;

 private:
  HDC deviceContext_;
};
