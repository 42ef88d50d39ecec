#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/popup_menu.h"
#include "platform/x11/x11_display.h"

class PainterX11;

// The context menu as override-redirect windows of our own (the menu, and a submenu beside the
// row that opens it) that hold the pointer and the keyboard while open. track() runs its own
// event loop: the program's other windows keep repainting, but take no input until the menu
// closes.
class PopupMenuX11 final : public PopupMenu, public EventTargetX11 {
 public:
  // The menu's layout in pixels, as a Windows popup menu is laid out: a one-pixel border and a
  // little padding around rows of equal height; each row's text starts left, after the column
  // where a check mark goes, and leaves room on the right for the arrow of a submenu.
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

  void track(const std::vector<MenuItem>& items, Point screen, WindowHandle owner) override;

  void handleEvent(const XEvent& event) override;

 private:
  // One open window: the menu itself, or a submenu. Positions are screen coordinates.
  struct Level {
    const std::vector<MenuItem>* items = nullptr;
    Window window = 0;
    std::unique_ptr<PainterX11> painter;
    Rect bounds;
    std::optional<std::size_t> highlighted;
  };

  // Opens `items` as the deepest level, with its top-left corner at `at` unless the screen
  // pushes it; `beside` is the row that opens it, which a submenu that does not fit on its right
  // goes to the left of.
  void openLevel(const std::vector<MenuItem>& items, Point at, std::optional<Rect> beside);
  void closeLevelsFrom(std::size_t depth);
  // Opens the submenu of the highlighted row of level `depth`, when it has one and it is not open.
  void openSubmenuOf(std::size_t depth);
  // The deepest level and its row under the screen point; the level alone between rows.
  std::optional<std::pair<std::size_t, std::optional<std::size_t>>> rowAt(Point screen) const;
  void pointerMoved(Point screen);
  void choose(std::size_t depth, std::size_t row);
  void highlight(std::size_t depth, std::optional<std::size_t> row);
  void paint(Level& level);
  void pressKey(KeySym symbol);
  bool grabInput();
  void finish(std::optional<std::uint32_t> command);

  DisplayX11& display_;
  std::vector<Level> levels_;
  std::optional<std::uint32_t> chosen_;
  bool open_ = false;
};
