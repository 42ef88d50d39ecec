#pragma once

#include <X11/Xlib.h>

#include <memory>
#include <string>

#include "platform/message_box.h"
#include "platform/x11/x11_display.h"

class PainterX11;

// A small dialog window of our own: the text, the caption as its title and an OK button.
// show() runs its own event loop until Enter, Escape, the button or the close box ends it; the
// program's other windows keep repainting meanwhile but take no input.
class MessageBoxX11 final : public MessageBoxDialog, public EventTargetX11 {
 public:
  // Layout in pixels.
  static constexpr int kFontHeight = 16;
  static constexpr int kMargin = 24;
  static constexpr Size kButton{75, 23};
  // The title bar's parts beside the title: the window menu's icon, the close box, padding.
  static constexpr int kTitleBarChrome = 120;

  explicit MessageBoxX11(DisplayX11& display);
  ~MessageBoxX11() override;
  MessageBoxX11(const MessageBoxX11&) = delete;
  MessageBoxX11& operator=(const MessageBoxX11&) = delete;

  void show(std::string_view text, std::string_view caption) override;

  void handleEvent(const XEvent& event) override;

 private:
  Rect buttonRect() const;
  void paint();

  DisplayX11& display_;
  Window window_ = 0;
  std::unique_ptr<PainterX11> painter_;
  std::string text_;
  Size size_;
  bool buttonHeld_ = false;
  bool open_ = false;
};
