#include "platform/x11/x11_painter.h"

#include <algorithm>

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

void PainterX11::clipTo(const Rect& clip) {
  XRectangle area{static_cast<short>(clip.left), static_cast<short>(clip.top),
                  static_cast<unsigned short>(std::max(0, clip.width())),
                  static_cast<unsigned short>(std::max(0, clip.height()))};
  XSetClipRectangles(display_.connection(), gc_, 0, 0, &area, 1, Unsorted);
  XftDrawSetClipRectangles(draw_, 0, 0, &area, 1);
}

void PainterX11::fillRect(const Rect& clip, const Rect& rect, Color color) {
  if (rect.empty() || clip.empty()) {
    return;
  }
  clipTo(clip);
  XSetForeground(display_.connection(), gc_, display_.pixelOf(color));
  XFillRectangle(display_.connection(), drawable_, gc_, rect.left, rect.top,
                 static_cast<unsigned>(rect.width()), static_cast<unsigned>(rect.height()));
}

// The fill covers the rectangle less its corners; the outline runs along its outermost pixels.
// A corner is a quarter of an ellipse `corner` pixels across, so a 9 x 9 corner bends over four
// pixels each way.
void PainterX11::roundRect(const Rect& clip, const Rect& rect, Size corner, Color fill,
                           Color outline) {
  if (rect.empty() || clip.empty()) {
    return;
  }
  clipTo(clip);
  Display* x = display_.connection();
  const int w = rect.width();
  const int h = rect.height();
  const int ew = std::clamp(corner.width, 1, w);
  const int eh = std::clamp(corner.height, 1, h);
  const int left = rect.left;
  const int top = rect.top;
  const int right = rect.right - 1;
  const int bottom = rect.bottom - 1;
  const auto uw = static_cast<unsigned>(ew - 1);
  const auto uh = static_cast<unsigned>(eh - 1);

  XSetForeground(x, gc_, display_.pixelOf(fill));
  XFillArc(x, drawable_, gc_, left, top, uw + 1, uh + 1, 90 * 64, 90 * 64);
  XFillArc(x, drawable_, gc_, right - ew + 1, top, uw + 1, uh + 1, 0, 90 * 64);
  XFillArc(x, drawable_, gc_, left, bottom - eh + 1, uw + 1, uh + 1, 180 * 64, 90 * 64);
  XFillArc(x, drawable_, gc_, right - ew + 1, bottom - eh + 1, uw + 1, uh + 1, 270 * 64, 90 * 64);
  XFillRectangle(x, drawable_, gc_, left + ew / 2, top, static_cast<unsigned>(w - ew / 2 * 2),
                 static_cast<unsigned>(h));
  XFillRectangle(x, drawable_, gc_, left, top + eh / 2, static_cast<unsigned>(w),
                 static_cast<unsigned>(h - eh / 2 * 2));

  XSetForeground(x, gc_, display_.pixelOf(outline));
  XDrawArc(x, drawable_, gc_, left, top, uw, uh, 90 * 64, 90 * 64);
  XDrawArc(x, drawable_, gc_, right - ew + 1, top, uw, uh, 0, 90 * 64);
  XDrawArc(x, drawable_, gc_, left, bottom - eh + 1, uw, uh, 180 * 64, 90 * 64);
  XDrawArc(x, drawable_, gc_, right - ew + 1, bottom - eh + 1, uw, uh, 270 * 64, 90 * 64);
  XDrawLine(x, drawable_, gc_, left + ew / 2, top, right - ew / 2, top);
  XDrawLine(x, drawable_, gc_, left + ew / 2, bottom, right - ew / 2, bottom);
  XDrawLine(x, drawable_, gc_, left, top + eh / 2, left, bottom - eh / 2);
  XDrawLine(x, drawable_, gc_, right, top + eh / 2, right, bottom - eh / 2);
}

void PainterX11::drawText(const Rect& clip, Point origin, const TextFont& font,
                          std::string_view text, Color textColor, Color background) {
  if (text.empty() || clip.empty()) {
    return;
  }
  XftFont* xft = display_.fonts().open(font);
  if (xft == nullptr) {
    return;
  }
  clipTo(clip);
  const int width = display_.fonts().textWidth(font, text);
  XftColor back = xftColorOf(background);
  XftColor fore = xftColorOf(textColor);
  back.pixel = display_.pixelOf(background);
  fore.pixel = display_.pixelOf(textColor);
  XftDrawRect(draw_, &back, origin.x, origin.y, static_cast<unsigned>(width),
              static_cast<unsigned>(font.height));
  XftDrawStringUtf8(draw_, &fore, xft, origin.x, origin.y + xft->ascent,
                    reinterpret_cast<const FcChar8*>(text.data()), static_cast<int>(text.size()));
}
