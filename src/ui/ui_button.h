#pragma once

#include <cstdint>
#include <string_view>

#include "ui/ui_sub_window.h"

// A push button: a red rounded rectangle with a white caption that reports a
// click (press and release inside) to its notify window as kMessageCommand
// carrying its identifier.
class UI_Button final : public UI_SubWindow {
 public:
  static constexpr int kHeight = 20;

  // Not owned: must outlive the button. Also the class name and the title.
  std::string_view caption;
  std::int32_t textX = 0;  // x of the caption inside the button, pixels
  bool enabled = true;     // a release inside is reported only while set

  // Creates the button's window at (0, 0) in `parent`, `width` x 20 pixels, shown.
  void createButton(WindowSystem& system, std::int32_t id, std::string_view caption,
                    WindowHandle notifyWindow, WindowHandle parent, int width, int textX);

  void onPaint() override;
  void onLButtonDown(WParam keys, std::uint32_t x, std::uint32_t y) override;
  void onLButtonUp(WParam keys, std::uint32_t x, std::uint32_t y) override;
};
