#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/windowing/display_backend.h"

// The fake display's text metric, fixed so that layouts never depend on a font: in UTF-8 text,
// each ASCII byte is half the font height wide (rounded down), each character of two or more
// bytes is one font height wide (its lead byte counts, its continuation bytes do not).
int fakeTextWidth(const TextFont& font, std::string_view text);

enum class DrawOpKind { fill, roundRect, text };

// One drawing operation as the fake surface saw it. Coordinates are in the painting window's
// client area, so they read as the window drew them.
struct DrawOp {
  WindowHandle window = kNoWindow;  // the window that painted
  DrawOpKind op = DrawOpKind::fill;
  Rect rect;         // the filled rectangle, the rounded rectangle, or the text's cells
  Rect clip;         // the window's visible area
  Point origin;      // the window's client origin on its top-level window's client area
  Color color = 0;   // fill colour (fill, roundRect) or text colour (text)
  Color second = 0;  // outline colour (roundRect) or cell background (text)
  Size corner;       // roundRect only
  std::string text;  // text only: UTF-8
  std::string face;  // text only
  int fontHeight = 0;
};

class DisplayFake;

// The surface of one top-level window: remembers whether it is shown and where, and appends every
// drawing operation to its display's log.
class SurfaceFake final : public DisplaySurface {
 public:
  SurfaceFake(DisplayFake& display, WindowHandle window, const SurfaceSetup& setup);
  ~SurfaceFake() override;

  const std::string& title() const { return title_; }
  int icon() const { return icon_; }
  bool visible() const { return visible_; }
  const Rect& frame() const { return frame_; }
  const Rect& client() const { return client_; }

  void setVisible(bool visible) override;
  void setFrame(const Rect& frame, const Rect& client) override;
  void fillRect(const DrawTarget& target, const Rect& rect, Color color) override;
  void roundRect(const DrawTarget& target, const Rect& rect, Size corner, Color fill,
                 Color outline) override;
  void drawText(const DrawTarget& target, Point origin, const TextFont& font, std::string_view text,
                Color textColor, Color background) override;
  int textWidth(const TextFont& font, std::string_view text) override;
  void present(const Rect& area) override;

 private:
  DrawOp opFor(const DrawTarget& target, DrawOpKind kind, const Rect& rect) const;

  DisplayFake& display_;
  WindowHandle window_;
  std::string title_;
  int icon_;
  bool visible_ = false;
  Rect frame_;
  Rect client_;
};
