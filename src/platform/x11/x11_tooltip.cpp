#include "platform/x11/x11_tooltip.h"

#include <X11/Xatom.h>

#include <algorithm>

#include "platform/x11/x11_display.h"
#include "platform/x11/x11_painter.h"

namespace {

constexpr Color kBack = 0xE1FFFF;  // RGB 255, 255, 225: the Windows tip background
constexpr Color kText = 0x000000;
constexpr Color kBorder = 0x767676;
constexpr const char* kFace = "ＭＳ Ｐゴシック";

}  // namespace

TooltipX11::TooltipX11(DisplayX11& display) : display_(display) {}

TooltipX11::~TooltipX11() {
  hide();
}

void TooltipX11::show(std::string_view text, Point pointer) {
  hide();
  if (text.empty()) {
    return;
  }
  text_ = text;
  const TextFont font{kFace, kFontHeight};
  size_ = {display_.fonts().textWidth(font, text_) + 2 * (kPaddingX + 1),
           kFontHeight + 2 * (kPaddingY + 1)};
  const Size screen = display_.screenSize();
  const int left = std::clamp(pointer.x, 0, std::max(0, screen.width - size_.width));
  int top = pointer.y + kBelowPointer;
  if (top + size_.height > screen.height) {
    top = std::max(0, pointer.y - size_.height);
  }

  Display* x = display_.connection();
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  attributes.save_under = True;
  attributes.background_pixel = display_.pixelOf(kBack);
  attributes.event_mask = ExposureMask;
  window_ = XCreateWindow(
      x, display_.root(), left, top, static_cast<unsigned>(size_.width),
      static_cast<unsigned>(size_.height), 0, CopyFromParent, InputOutput, CopyFromParent,
      CWOverrideRedirect | CWSaveUnder | CWBackPixel | CWEventMask, &attributes);
  const Atom type = display_.atom("_NET_WM_WINDOW_TYPE_TOOLTIP");
  XChangeProperty(x, window_, display_.atom("_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&type), 1);
  XChangeProperty(x, window_, display_.atom("_NET_WM_NAME"), display_.atom("UTF8_STRING"), 8,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(text_.data()),
                  static_cast<int>(text_.size()));
  painter_ = std::make_unique<PainterX11>(display_, window_);
  XMapRaised(x, window_);
  XFlush(x);
}

void TooltipX11::hide() {
  if (window_ == 0) {
    return;
  }
  painter_.reset();
  XDestroyWindow(display_.connection(), window_);
  XFlush(display_.connection());
  window_ = 0;
}

void TooltipX11::paint() {
  if (window_ == 0) {
    return;
  }
  const Rect all{0, 0, size_.width, size_.height};
  painter_->fillRect(all, all, kBorder);
  painter_->fillRect(all, {1, 1, size_.width - 1, size_.height - 1}, kBack);
  painter_->drawText(all, {1 + kPaddingX, 1 + kPaddingY}, {kFace, kFontHeight}, text_, kText,
                     kBack);
}
