/*
 * Each drawing call returns early when there is no surface or the clip is empty; otherwise it
 * shifts its coordinates by the target's origin, from the window's client area onto the surface,
 * and passes them to the surface together with the target.
 */
#include "platform/windowing/memory_canvas.h"

CanvasMemory::CanvasMemory(DisplaySurface* surface, const DrawTarget& target)
    : surface_(surface), target_(target) {}

void CanvasMemory::fillRect(const Rect& rect, Color color) {
  if (drawsNothing()) {
    return;
  }
  surface_->fillRect(target_, rect.offset(target_.origin), color);
}

void CanvasMemory::fillRects(std::span<const Rect> rects, Color color) {
  if (drawsNothing()) {
    return;
  }
  // Clearing keeps the buffer's capacity, so only a call with more rectangles than any earlier one
  // allocates.
  onSurface_.clear();
  for (const Rect& rect : rects) {
    onSurface_.push_back(rect.offset(target_.origin));
  }
  surface_->fillRects(target_, onSurface_, color);
}

void CanvasMemory::roundRect(const Rect& rect, Size corner, Color fill, Color outline) {
  if (drawsNothing()) {
    return;
  }
  surface_->roundRect(target_, rect.offset(target_.origin), corner, fill, outline);
}

void CanvasMemory::drawText(Point origin, const TextFont& font, std::string_view text,
                            Color textColor, Color background) {
  if (drawsNothing() || text.empty()) {
    return;
  }
  // For example, text at client (5, 7) with a target origin of (3, 26) is drawn at (8, 33) on the
  // surface.
  const Point onSurface{origin.x + target_.origin.x, origin.y + target_.origin.y};
  surface_->drawText(target_, onSurface, font, text, textColor, background);
}

// Measuring needs no visible area: a hidden window still knows how wide its text would be.
int CanvasMemory::textWidth(const TextFont& font, std::string_view text) {
  return surface_ == nullptr ? 0 : surface_->textWidth(font, text);
}
