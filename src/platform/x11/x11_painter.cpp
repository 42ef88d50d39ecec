#include "platform/x11/x11_painter.h"

#include <algorithm>
#include <vector>

#include "platform/x11/x11_display.h"

namespace {

XftColor xftColorOf(Color color) {
  XftColor xft{};
  xft.color.red = static_cast<unsigned short>((color & 0xFF) * 0x101);
  xft.color.green = static_cast<unsigned short>(((color >> 8) & 0xFF) * 0x101);
  xft.color.blue = static_cast<unsigned short>(((color >> 16) & 0xFF) * 0x101);
  xft.color.alpha = 0xFFFF;
  return xft;
}

// The pixels of a quarter ellipse with the given radii, as offsets from its centre (x right,
// y up), by the midpoint algorithm: from the top (0, radiusY) round to the side (radiusX, 0).
std::vector<Point> ellipseQuadrant(int radiusX, int radiusY) {
  std::vector<Point> points;
  const double a2 = static_cast<double>(radiusX) * radiusX;
  const double b2 = static_cast<double>(radiusY) * radiusY;
  int x = 0;
  int y = radiusY;
  double stepX = 0;
  double stepY = 2 * a2 * y;
  double decision = b2 - a2 * radiusY + a2 / 4;
  while (stepX < stepY) {
    points.push_back({x, y});
    ++x;
    stepX += 2 * b2;
    if (decision < 0) {
      decision += stepX + b2;
    } else {
      --y;
      stepY -= 2 * a2;
      decision += stepX - stepY + b2;
    }
  }
  decision = b2 * (x + 0.5) * (x + 0.5) + a2 * (y - 1.0) * (y - 1.0) - a2 * b2;
  while (y >= 0) {
    points.push_back({x, y});
    --y;
    stepY -= 2 * a2;
    if (decision > 0) {
      decision += a2 - stepY;
    } else {
      ++x;
      stepX += 2 * b2;
      decision += stepX - stepY + a2;
    }
  }
  return points;
}

XRectangle rectangleOf(const Rect& rect) {
  return {static_cast<short>(rect.left), static_cast<short>(rect.top),
          static_cast<unsigned short>(std::max(0, rect.width())),
          static_cast<unsigned short>(std::max(0, rect.height()))};
}

}  // namespace

PainterX11::PainterX11(DisplayX11& display, Drawable drawable)
    : display_(display),
      drawable_(drawable),
      gc_(XCreateGC(display.connection(), drawable, 0, nullptr)),
      draw_(XftDrawCreate(display.connection(), drawable,
                          DefaultVisual(display.connection(), display.screen()),
                          DefaultColormap(display.connection(), display.screen()))) {}

PainterX11::~PainterX11() {
  XftDrawDestroy(draw_);
  XFreeGC(display_.connection(), gc_);
}

void PainterX11::clipShapesTo(const Rect& clip) {
  if (shapeClip_ != clip) {
    XRectangle area = rectangleOf(clip);
    XSetClipRectangles(display_.connection(), gc_, 0, 0, &area, 1, Unsorted);
    shapeClip_ = clip;
  }
}

void PainterX11::clipTextTo(const Rect& clip) {
  if (textClip_ != clip) {
    XRectangle area = rectangleOf(clip);
    XftDrawSetClipRectangles(draw_, 0, 0, &area, 1);
    textClip_ = clip;
  }
}

void PainterX11::fillRect(const Rect& clip, const Rect& rect, Color color) {
  if (rect.empty() || clip.empty()) {
    return;
  }
  clipShapesTo(clip);
  XSetForeground(display_.connection(), gc_, display_.pixelOf(color));
  XFillRectangle(display_.connection(), drawable_, gc_, rect.left, rect.top,
                 static_cast<unsigned>(rect.width()), static_cast<unsigned>(rect.height()));
}

void PainterX11::fillRects(const Rect& clip, std::span<const Rect> rects, Color color) {
  if (rects.empty() || clip.empty()) {
    return;
  }
  clipShapesTo(clip);
  rectangles_.clear();
  for (const Rect& rect : rects) {
    if (!rect.empty()) {
      rectangles_.push_back({static_cast<short>(rect.left), static_cast<short>(rect.top),
                             static_cast<unsigned short>(rect.width()),
                             static_cast<unsigned short>(rect.height())});
    }
  }
  XSetForeground(display_.connection(), gc_, display_.pixelOf(color));
  XFillRectangles(display_.connection(), drawable_, gc_, rectangles_.data(),
                  static_cast<int>(rectangles_.size()));
}

// As GDI covers a rounded rectangle: the outline runs along the rectangle's outermost pixels and,
// at each corner, along a quarter of the ellipse `corner` pixels across, rasterised as the
// midpoint algorithm does; the fill covers the pixels inside the outline.
void PainterX11::roundRect(const Rect& clip, const Rect& rect, Size corner, Color fill,
                           Color outline) {
  if (rect.empty() || clip.empty()) {
    return;
  }
  clipShapesTo(clip);
  const int radiusX = (std::clamp(corner.width, 1, rect.width()) - 1) / 2;
  const int radiusY = (std::clamp(corner.height, 1, rect.height()) - 1) / 2;
  // The outermost and innermost outline pixel of each row of a corner, counted from the
  // corner's centre; row radiusY is the rectangle's edge.
  std::vector<int> outer(static_cast<std::size_t>(radiusY) + 1, 0);
  std::vector<int> inner(static_cast<std::size_t>(radiusY) + 1, radiusX);
  for (const Point& point : ellipseQuadrant(radiusX, radiusY)) {
    const auto row = static_cast<std::size_t>(point.y);
    outer[row] = std::max(outer[row], point.x);
    inner[row] = std::min(inner[row], point.x);
  }

  const int leftCentre = rect.left + radiusX;
  const int rightCentre = rect.right - 1 - radiusX;
  const int topCentre = rect.top + radiusY;
  const int bottomCentre = rect.bottom - 1 - radiusY;
  std::vector<XRectangle> fillSpans;
  std::vector<XRectangle> outlineSpans;
  const auto span = [](std::vector<XRectangle>& spans, int from, int to, int y) {
    if (to >= from) {
      spans.push_back({static_cast<short>(from), static_cast<short>(y),
                       static_cast<unsigned short>(to - from + 1), 1});
    }
  };
  for (int y = rect.top; y < rect.bottom; ++y) {
    const int row = y < topCentre ? topCentre - y : y > bottomCentre ? y - bottomCentre : 0;
    const auto r = static_cast<std::size_t>(row);
    if (y == rect.top || y == rect.bottom - 1) {
      span(outlineSpans, leftCentre - outer[r], rightCentre + outer[r], y);
      continue;
    }
    span(outlineSpans, leftCentre - outer[r], leftCentre - inner[r], y);
    span(outlineSpans, rightCentre + inner[r], rightCentre + outer[r], y);
    span(fillSpans, leftCentre - inner[r] + 1, rightCentre + inner[r] - 1, y);
  }

  Display* x = display_.connection();
  XSetForeground(x, gc_, display_.pixelOf(fill));
  XFillRectangles(x, drawable_, gc_, fillSpans.data(), static_cast<int>(fillSpans.size()));
  XSetForeground(x, gc_, display_.pixelOf(outline));
  XFillRectangles(x, drawable_, gc_, outlineSpans.data(), static_cast<int>(outlineSpans.size()));
}

void PainterX11::drawText(const Rect& clip, Point origin, const TextFont& font,
                          std::string_view text, Color textColor, Color background) {
  if (text.empty() || clip.empty()) {
    return;
  }
  const FontsX11::Opened& opened = display_.fonts().open(font);
  if (opened.font == nullptr) {
    return;
  }
  clipTextTo(clip);
  const int width = display_.fonts().textWidth(font, text);
  XftColor back = xftColorOf(background);
  XftColor fore = xftColorOf(textColor);
  back.pixel = display_.pixelOf(background);
  fore.pixel = display_.pixelOf(textColor);
  XftDrawRect(draw_, &back, origin.x, origin.y, static_cast<unsigned>(width),
              static_cast<unsigned>(opened.cellHeight));
  XftDrawStringUtf8(draw_, &fore, opened.font, origin.x, origin.y + opened.ascent,
                    reinterpret_cast<const FcChar8*>(text.data()), static_cast<int>(text.size()));
}
