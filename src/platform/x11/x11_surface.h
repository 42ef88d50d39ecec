#pragma once

#include <X11/Xlib.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/windowing/display_backend.h"
#include "platform/x11/x11_display.h"
#include "platform/x11/x11_frame_hints.h"
#include "platform/x11/x11_painter.h"

// One top-level window of the window system as an X window of its client size. Paints go into a
// back-buffer pixmap and reach the window when a paint ends or the server lost the pixels. The
// window manager draws the frame; the window cannot be resized or maximised.
class SurfaceX11 final : public DisplaySurface, public EventTargetX11 {
 public:
  SurfaceX11(DisplayX11& display, WindowHandle window, const SurfaceSetup& setup);
  ~SurfaceX11() override;
  SurfaceX11(const SurfaceX11&) = delete;
  SurfaceX11& operator=(const SurfaceX11&) = delete;

  Window xWindow() const { return xWindow_; }

  void setVisible(bool visible) override;
  void setFrame(const Rect& frame, const Rect& client) override;
  void fillRect(const DrawTarget& target, const Rect& rect, Color color) override;
  void fillRects(const DrawTarget& target, std::span<const Rect> rects, Color color) override;
  void roundRect(const DrawTarget& target, const Rect& rect, Size corner, Color fill,
                 Color outline) override;
  void drawText(const DrawTarget& target, Point origin, const TextFont& font, std::string_view text,
                Color textColor, Color background) override;
  int textWidth(const TextFont& font, std::string_view text) override;
  void present(const Rect& area) override;

  void handleEvent(const XEvent& event) override;

 private:
  void setNames(std::string_view title);
  void setIcon();
  void makeBackBuffer(Size size, Color background);
  void onWindowState();
  void activate();

  DisplayX11& display_;
  WindowHandle window_;
  Window xWindow_;
  Size size_;
  FrameX11 frame_;
  Pixmap backBuffer_ = 0;
  // Copies out of the back buffer; every source pixel exists, so no exposure events are asked.
  GC copyGc_ = nullptr;
  std::unique_ptr<PainterX11> painter_;
};
