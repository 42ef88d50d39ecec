#pragma once

#include <span>
#include <string_view>

#include "platform/geometry.h"

// A font asked for by face name and cell height. The face is a hint: a backend without that face
// uses one with comparable metrics.
struct TextFont {
  std::string_view face;  // UTF-8 face name
  int height = 0;         // character cell height in pixels
};

// What a window paints with between WindowSystem::beginPaint and endPaint. Every coordinate is in
// the painting window's client area, in pixels; whatever falls outside the window's visible area
// is clipped away.
class Canvas {
 public:
  virtual ~Canvas() = default;

  // Fills `rect` with `color`.
  virtual void fillRect(const Rect& rect, Color color) = 0;
  // Fills each of `rects` with `color`: many small rectangles (a graph's trace) in one call,
  // which a backend may hand to its display as one request.
  virtual void fillRects(std::span<const Rect> rects, Color color) {
    for (const Rect& rect : rects) {
      fillRect(rect, color);
    }
  }
  // A rectangle covering `rect` whose corners are rounded by an ellipse of `corner` (width and
  // height in pixels), filled with `fill` and outlined one pixel wide in `outline`.
  virtual void roundRect(const Rect& rect, Size corner, Color fill, Color outline) = 0;
  // Draws UTF-8 `text` with the top-left corner of its first cell at `origin`. The cells behind
  // the characters (measured width x font height) are filled with `background` first.
  virtual void drawText(Point origin, const TextFont& font, std::string_view text, Color textColor,
                        Color background) = 0;
  // Width in pixels of the cells that drawText would fill for `text` in `font`.
  virtual int textWidth(const TextFont& font, std::string_view text) = 0;
};
