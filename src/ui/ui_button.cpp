#include "ui/ui_button.h"

#include "ui/widget_window.h"

namespace {

constexpr Color kReleasedBody = 0x000096;
constexpr Color kPressedBody = 0x000036;
// Behind the caption of a pressed button: lighter than its body.
constexpr Color kPressedCaptionBack = 0x00005A;
constexpr Color kOutline = 0x000000;
constexpr Color kCaptionColor = 0xFFFFFF;
constexpr Size kCorner{9, 9};
constexpr int kCaptionHeight = 16;
constexpr int kCaptionY = 2;

}  // namespace

void UI_Button::createButton(WindowSystem& system, std::int32_t id, std::string_view caption,
                             WindowHandle notifyWindow, WindowHandle parent, int width, int textX) {
  this->system = &system;
  this->id = id;
  this->textX = textX;
  backColor = kWidgetBackground;
  this->caption = caption;
  this->notifyWindow = notifyWindow;
  handle = createWidgetWindow(system, caption, parent, {width, kHeight}, *this);
}

void UI_Button::onPaint() {
  Canvas& canvas = system->beginPaint(handle);
  Color body = kReleasedBody;
  backColor = kReleasedBody;
  if (leftHeld) {
    body = kPressedBody;
    backColor = kPressedCaptionBack;
  }
  const Rect window = system->windowRect(handle);
  canvas.roundRect({0, 0, window.width(), window.height()}, kCorner, body, kOutline);
  drawString(canvas, kCaptionHeight, backColor, kCaptionColor, textX, kCaptionY, caption,
             caption.size(), alignRight);
  system->endPaint(handle);
}

// Nothing is reported on the press; the capture brings the release back here wherever it happens.
void UI_Button::onLButtonDown(WParam, std::uint32_t, std::uint32_t) {
  leftHeld = true;
  system->setCapture(handle);
  system->invalidate(handle, false);
}

void UI_Button::onLButtonUp(WParam, std::uint32_t, std::uint32_t) {
  if (!leftHeld) {
    return;
  }
  leftHeld = false;
  system->releaseCapture();
  system->invalidate(handle, false);

  // Column 0 and row 0 count as outside, like the column and row just past the button.
  const Point at = system->screenToClient(handle, system->cursorPosition());
  const Rect window = system->windowRect(handle);
  const bool inside = at.x > 0 && at.x < window.width() && at.y > 0 && at.y < window.height();
  if (enabled && inside) {
    system->sendMessage(notifyWindow, kMessageCommand, static_cast<std::uint32_t>(id) & 0xFFFF, 0);
  }
}
