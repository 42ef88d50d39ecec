#pragma once

#include <windows.h>

#include "platform/canvas.h"

class PanelFontsWin32;

// Paints on the device context of one paint (BeginPaint to EndPaint) of a window, in its client
// coordinates, with the panel's fonts from `fonts`. Brushes are made for one call and deleted
// after it; the fonts are `fonts`' own, and the last one used stays selected in the context.
class CanvasWin32 final : public Canvas {
 public:
  CanvasWin32(HDC deviceContext, PanelFontsWin32& fonts)
      : deviceContext_(deviceContext), fonts_(fonts) {}

  void fillRect(const Rect& rect, Color color) override;
  void roundRect(const Rect& rect, Size corner, Color fill, Color outline) override;
  void drawText(Point origin, const TextFont& font, std::string_view text, Color textColor,
                Color background) override;
  int textWidth(const TextFont& font, std::string_view text) override;

 private:
  void useFont(const TextFont& font);

  HDC deviceContext_;
  PanelFontsWin32& fonts_;
};
