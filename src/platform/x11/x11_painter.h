#pragma once

#include <X11/Xft/Xft.h>
#include <X11/Xlib.h>

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/canvas.h"
#include "platform/geometry.h"

class DisplayX11;

// Draws the canvas operations onto one X drawable (a back-buffer pixmap or a small window of
// our own): shapes as Xlib rectangles covering the pixels GDI covers, without antialiasing; Xft
// text in cells placed as GDI places them. Every coordinate is in the drawable's pixels and
// nothing lands outside `clip`.
class PainterX11 {
 public:
  PainterX11(DisplayX11& display, Drawable drawable);
  ~PainterX11();
  PainterX11(const PainterX11&) = delete;
  PainterX11& operator=(const PainterX11&) = delete;

  void fillRect(const Rect& clip, const Rect& rect, Color color);
  // Every rectangle in one request.
  void fillRects(const Rect& clip, std::span<const Rect> rects, Color color);
  // As Windows draws a rounded rectangle: filled, with a one-pixel outline, corners rounded by
  // an ellipse of `corner` pixels.
  void roundRect(const Rect& clip, const Rect& rect, Size corner, Color fill, Color outline);
  // UTF-8 text whose first cell has its top-left corner at `origin`; the cells (measured width x
  // font height) are filled with `background` first.
  void drawText(const Rect& clip, Point origin, const TextFont& font, std::string_view text,
                Color textColor, Color background);

 private:
  // The shapes' GC and the text's Xft drawing each keep their clip until it changes: the
  // drawings of one window share it, and each change is a request to the server.
  void clipShapesTo(const Rect& clip);
  void clipTextTo(const Rect& clip);

  DisplayX11& display_;
  Drawable drawable_;
  GC gc_;
  XftDraw* draw_;
  std::optional<Rect> shapeClip_;
  std::optional<Rect> textClip_;
  // fillRects' rectangles in Xlib's form; kept to spare an allocation per call.
  std::vector<XRectangle> rectangles_;
};
