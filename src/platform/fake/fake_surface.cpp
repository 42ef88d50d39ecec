#include "platform/fake/fake_surface.h"

#include "platform/fake/fake_display.h"

int fakeTextWidth(const TextFont& font, std::string_view text) {
  int width = 0;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      width += font.height / 2;
    } else if (byte >= 0xC0) {
      width += font.height;
    }
  }
  return width;
}

SurfaceFake::SurfaceFake(DisplayFake& display, WindowHandle window, const SurfaceSetup& setup)
    : display_(display),
      window_(window),
      title_(setup.title),
      icon_(setup.icon),
      frame_(setup.frame),
      client_(setup.client) {
  display_.surfaces_[window_] = this;
}

SurfaceFake::~SurfaceFake() {
  display_.surfaces_.erase(window_);
}

void SurfaceFake::setVisible(bool visible) {
  visible_ = visible;
}

void SurfaceFake::setFrame(const Rect& frame, const Rect& client) {
  frame_ = frame;
  client_ = client;
}

DrawOp SurfaceFake::opFor(const DrawTarget& target, DrawOpKind kind, const Rect& rect) const {
  const Point back{-target.origin.x, -target.origin.y};
  DrawOp op;
  op.window = target.window;
  op.op = kind;
  op.rect = rect.offset(back);
  op.clip = target.clip.offset(back);
  op.origin = target.origin;
  return op;
}

void SurfaceFake::fillRect(const DrawTarget& target, const Rect& rect, Color color) {
  DrawOp op = opFor(target, DrawOpKind::fill, rect);
  op.color = color;
  display_.ops_.push_back(std::move(op));
}

void SurfaceFake::roundRect(const DrawTarget& target, const Rect& rect, Size corner, Color fill,
                            Color outline) {
  DrawOp op = opFor(target, DrawOpKind::roundRect, rect);
  op.color = fill;
  op.second = outline;
  op.corner = corner;
  display_.ops_.push_back(std::move(op));
}

void SurfaceFake::drawText(const DrawTarget& target, Point origin, const TextFont& font,
                           std::string_view text, Color textColor, Color background) {
  const Rect cells{origin.x, origin.y, origin.x + fakeTextWidth(font, text),
                   origin.y + font.height};
  DrawOp op = opFor(target, DrawOpKind::text, cells);
  op.color = textColor;
  op.second = background;
  op.text = text;
  op.face = font.face;
  op.fontHeight = font.height;
  display_.ops_.push_back(std::move(op));
}

int SurfaceFake::textWidth(const TextFont& font, std::string_view text) {
  return fakeTextWidth(font, text);
}

// The recording is the picture; there is no screen to copy it to.
void SurfaceFake::present(const Rect&) {}
