#pragma once

#include <X11/Xlib.h>

#include <memory>
#include <string>
#include <string_view>

#include "platform/geometry.h"

class DisplayX11;
class PainterX11;

// A tip as Windows shows one over a tray icon: one line of text in a small bordered window just
// below the pointer, or above it where the screen ends. It takes no input.
class TooltipX11 {
 public:
  static constexpr int kFontHeight = 12;
  static constexpr int kPaddingX = 4;
  static constexpr int kPaddingY = 2;
  // How far below the pointer's hot spot the tip starts: under the arrow.
  static constexpr int kBelowPointer = 20;

  explicit TooltipX11(DisplayX11& display);
  ~TooltipX11();
  TooltipX11(const TooltipX11&) = delete;
  TooltipX11& operator=(const TooltipX11&) = delete;

  void show(std::string_view text, Point pointer);
  void hide();
  // Repaints after an expose of the tip's window.
  void paint();
  // The tip's X window while it is shown, otherwise 0.
  Window window() const { return window_; }

 private:
  DisplayX11& display_;
  Window window_ = 0;
  std::unique_ptr<PainterX11> painter_;
  std::string text_;
  Size size_;
};
