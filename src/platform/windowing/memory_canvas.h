#pragma once

#include <vector>

#include "platform/canvas.h"
#include "platform/windowing/display_backend.h"

// The canvas of one paint: moves every operation from the window's client coordinates onto its
// top-level window's surface and hands the clip along. With no surface it draws nothing.
class CanvasMemory final : public Canvas {
 public:
  CanvasMemory(DisplaySurface* surface, const DrawTarget& target);

  const DrawTarget& target() const { return target_; }

  void fillRect(const Rect& rect, Color color) override;
  void fillRects(std::span<const Rect> rects, Color color) override;
  void roundRect(const Rect& rect, Size corner, Color fill, Color outline) override;
  void drawText(Point origin, const TextFont& font, std::string_view text, Color textColor,
                Color background) override;
  int textWidth(const TextFont& font, std::string_view text) override;

 private:
  bool drawsNothing() const { return surface_ == nullptr || target_.clip.empty(); }

  DisplaySurface* surface_;
  DrawTarget target_;
  // fillRects' rectangles moved onto the surface; kept to spare an allocation per call.
  std::vector<Rect> onSurface_;
};
