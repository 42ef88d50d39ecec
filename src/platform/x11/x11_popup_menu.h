#pragma once

#include <X11/Xlib.h>

#include <memory>
#include <optional>
#include <span>

#include "platform/popup_menu.h"
#include "platform/x11/x11_display.h"
#include "resources/resources.h"

class PainterX11;

// The context menu as an override-redirect window of our own that holds the pointer and the
// keyboard while it is open. track() runs its own event loop: the program's other windows keep
// repainting, but take no input until the menu closes.
class PopupMenuX11 final : public PopupMenu, public EventTargetX11 {
 public:
  // The menu's layout in pixels, as a Windows popup menu is laid out: a one-pixel border and a
  // little padding around rows of equal height; each row's text starts left, after the column
  // where a check mark would go, and leaves room for an accelerator on the right.
  static constexpr int kBorder = 1;
  static constexpr int kPadding = 2;
  static constexpr int kRowsTop = kBorder + kPadding;
  static constexpr int kItemHeight = 22;
  static constexpr int kFontHeight = 16;
  static constexpr int kTextLeft = kRowsTop + 30;
  static constexpr int kTextRight = 40;

  explicit PopupMenuX11(DisplayX11& display);
  ~PopupMenuX11() override;
  PopupMenuX11(const PopupMenuX11&) = delete;
  PopupMenuX11& operator=(const PopupMenuX11&) = delete;

  void track(int menuResource, Point screen, WindowHandle owner) override;

  void handleEvent(const XEvent& event) override;

 private:
  std::optional<std::size_t> itemAt(int x, int y) const;
  void highlight(std::optional<std::size_t> item);
  void paint();
  bool grabInput();
  void finish(std::optional<std::size_t> chosen);

  DisplayX11& display_;
  Window window_ = 0;
  std::unique_ptr<PainterX11> painter_;
  std::span<const MenuItem> items_;
  int width_ = 0;
  int height_ = 0;
  std::optional<std::size_t> highlighted_;
  std::optional<std::size_t> chosen_;
  bool open_ = false;
};
