#include "platform/x11/x11_popup_menu.h"

#include <X11/Xatom.h>
#include <X11/keysym.h>

#include <algorithm>
#include <array>

#include "platform/window_messages.h"
#include "platform/x11/x11_painter.h"

namespace {

constexpr Color kMenuBack = 0xF0F0F0;
constexpr Color kMenuBorder = 0x979797;
constexpr Color kMenuText = 0x000000;
constexpr Color kHighlightBack = 0xFF9933;  // RGB 51, 153, 255
constexpr Color kHighlightText = 0xFFFFFF;
constexpr const char* kFace = "ＭＳ Ｐゴシック";
// A grab fails while another program holds the pointer, e.g. during its own click; it is tried
// again for this long before the menu gives up.
constexpr int kGrabAttempts = 20;
constexpr int kGrabRetryMilliseconds = 50;

bool contains(const Rect& rect, Point point) {
  return point.x >= rect.left && point.x < rect.right && point.y >= rect.top &&
         point.y < rect.bottom;
}

// A check mark drawn from 2 x 2 squares, centred on `centre`: a short stroke down to the right,
// then a long one up to the right.
void drawCheckMark(PainterX11& painter, const Rect& clip, Point centre, Color color) {
  std::array<Rect, 10> squares;
  for (int step = 0; step < 10; ++step) {
    const int x = centre.x - 4 + step;
    const int y = step < 4 ? centre.y - 1 + step : centre.y + 2 - (step - 3);
    squares[static_cast<std::size_t>(step)] = {x, y, x + 2, y + 2};
  }
  painter.fillRects(clip, squares, color);
}

// The arrow of a row that opens a submenu: a triangle pointing right, its tip at `tip`.
void drawSubmenuArrow(PainterX11& painter, const Rect& clip, Point tip, Color color) {
  std::array<Rect, 4> columns;
  for (int column = 0; column < 4; ++column) {
    const int x = tip.x - column;
    columns[static_cast<std::size_t>(column)] = {x, tip.y - column, x + 1, tip.y + column + 1};
  }
  painter.fillRects(clip, columns, color);
}

}  // namespace

PopupMenuX11::PopupMenuX11(DisplayX11& display) : display_(display) {}

PopupMenuX11::~PopupMenuX11() = default;

void PopupMenuX11::track(const std::vector<MenuItem>& items, Point screen, WindowHandle owner) {
  if (items.empty() || open_) {
    return;
  }
  chosen_.reset();
  open_ = true;
  openLevel(items, screen, std::nullopt);

  Display* x = display_.connection();
  if (grabInput()) {
    display_.runModal(*this, [this] { return !open_; });
  } else {
    open_ = false;
  }

  XUngrabPointer(x, CurrentTime);
  XUngrabKeyboard(x, CurrentTime);
  closeLevelsFrom(0);
  XFlush(x);
  if (chosen_ && display_.windows() != nullptr) {
    display_.windows()->postMessage(owner, kMessageCommand, *chosen_, 0);
  }
}

void PopupMenuX11::openLevel(const std::vector<MenuItem>& items, Point at,
                             std::optional<Rect> beside) {
  const TextFont font{kFace, kFontHeight};
  int widest = 0;
  for (const MenuItem& item : items) {
    widest = std::max(widest, display_.fonts().textWidth(font, item.text));
  }
  const int width = kTextLeft + widest + kTextRight + kRowsTop;
  const int height = kRowsTop * 2 + kItemHeight * static_cast<int>(items.size());
  // The whole menu stays on the screen: pushed left or up where it would not fit; a submenu
  // that does not fit on the right of its row opens on its left.
  const Size screenSize = display_.screenSize();
  if (beside && at.x + width > screenSize.width) {
    at.x = beside->left - width;
  }
  const int left = std::max(0, std::min(at.x, screenSize.width - width));
  const int top = std::max(0, std::min(at.y, screenSize.height - height));

  Display* x = display_.connection();
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  attributes.save_under = True;
  attributes.background_pixel = display_.pixelOf(kMenuBack);
  // Pointer and keys come through the grab on the first level's window; the first level's
  // unmapping (another program took the screen) closes the menu.
  attributes.event_mask = ExposureMask | (levels_.empty() ? StructureNotifyMask : 0);
  Level level;
  level.items = &items;
  level.bounds = {left, top, left + width, top + height};
  level.window =
      XCreateWindow(x, display_.root(), left, top, static_cast<unsigned>(width),
                    static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                    CWOverrideRedirect | CWSaveUnder | CWBackPixel | CWEventMask, &attributes);
  const Atom type = display_.atom("_NET_WM_WINDOW_TYPE_POPUP_MENU");
  XChangeProperty(x, level.window, display_.atom("_NET_WM_WINDOW_TYPE"), XA_ATOM, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(&type), 1);
  level.painter = std::make_unique<PainterX11>(display_, level.window);
  display_.watch(level.window, *this);
  XMapRaised(x, level.window);
  levels_.push_back(std::move(level));
}

void PopupMenuX11::closeLevelsFrom(std::size_t depth) {
  Display* x = display_.connection();
  while (levels_.size() > depth) {
    Level& level = levels_.back();
    display_.unwatch(level.window);
    level.painter.reset();
    XDestroyWindow(x, level.window);
    levels_.pop_back();
  }
}

void PopupMenuX11::openSubmenuOf(std::size_t depth) {
  const Level& level = levels_[depth];
  if (!level.highlighted || levels_.size() > depth + 1) {
    return;
  }
  const MenuItem& item = (*level.items)[*level.highlighted];
  if (item.submenu.empty()) {
    return;
  }
  const int rowTop =
      level.bounds.top + kRowsTop + kItemHeight * static_cast<int>(*level.highlighted);
  const Rect row{level.bounds.left, rowTop, level.bounds.right, rowTop + kItemHeight};
  openLevel(item.submenu, {level.bounds.right - kRowsTop, rowTop - kRowsTop}, row);
}

// Pointer and keyboard both come to the first level, wherever the pointer goes, so that a
// click elsewhere can close the menu.
bool PopupMenuX11::grabInput() {
  Display* x = display_.connection();
  const Window window = levels_.front().window;
  constexpr unsigned kPointerEvents = ButtonPressMask | ButtonReleaseMask | PointerMotionMask;
  for (int attempt = 0; attempt < kGrabAttempts; ++attempt) {
    XSync(x, False);
    const int pointer = XGrabPointer(x, window, False, kPointerEvents, GrabModeAsync, GrabModeAsync,
                                     None, None, CurrentTime);
    const int keyboard = pointer == GrabSuccess ? XGrabKeyboard(x, window, False, GrabModeAsync,
                                                                GrabModeAsync, CurrentTime)
                                                : GrabNotViewable;
    if (pointer == GrabSuccess && keyboard == GrabSuccess) {
      return true;
    }
    if (pointer == GrabSuccess) {
      XUngrabPointer(x, CurrentTime);
    }
    display_.waitForEventsFor(kGrabRetryMilliseconds);
  }
  return false;
}

std::optional<std::pair<std::size_t, std::optional<std::size_t>>> PopupMenuX11::rowAt(
    Point screen) const {
  for (std::size_t depth = levels_.size(); depth-- > 0;) {
    const Rect& bounds = levels_[depth].bounds;
    if (!contains(bounds, screen)) {
      continue;
    }
    const Rect rows{bounds.left + kRowsTop, bounds.top + kRowsTop, bounds.right - kRowsTop,
                    bounds.bottom - kRowsTop};
    if (!contains(rows, screen)) {
      return std::pair{depth, std::optional<std::size_t>{}};
    }
    return std::pair{depth,
                     std::optional{static_cast<std::size_t>((screen.y - rows.top) / kItemHeight)}};
  }
  return std::nullopt;
}

// A row under the pointer is lit, and opens its submenu; deeper levels that are not its own
// close.
void PopupMenuX11::pointerMoved(Point screen) {
  const auto at = rowAt(screen);
  if (!at) {
    return;
  }
  const auto [depth, row] = *at;
  if (!row) {
    highlight(depth, std::nullopt);
    return;
  }
  if (levels_[depth].highlighted != row) {
    closeLevelsFrom(depth + 1);
  }
  highlight(depth, row);
  openSubmenuOf(depth);
}

void PopupMenuX11::choose(std::size_t depth, std::size_t row) {
  const MenuItem& item = (*levels_[depth].items)[row];
  if (item.submenu.empty()) {
    finish(item.command);
  } else {
    highlight(depth, row);
    openSubmenuOf(depth);
  }
}

void PopupMenuX11::highlight(std::size_t depth, std::optional<std::size_t> row) {
  Level& level = levels_[depth];
  if (row != level.highlighted) {
    level.highlighted = row;
    paint(level);
  }
}

void PopupMenuX11::paint(Level& level) {
  const int width = level.bounds.right - level.bounds.left;
  const int height = level.bounds.bottom - level.bounds.top;
  const Rect all{0, 0, width, height};
  PainterX11& painter = *level.painter;
  painter.fillRect(all, all, kMenuBorder);
  painter.fillRect(all, {kBorder, kBorder, width - kBorder, height - kBorder}, kMenuBack);
  const TextFont font{kFace, kFontHeight};
  for (std::size_t index = 0; index < level.items->size(); ++index) {
    const MenuItem& item = (*level.items)[index];
    const int top = kRowsTop + kItemHeight * static_cast<int>(index);
    const Rect row{kRowsTop, top, width - kRowsTop, top + kItemHeight};
    const bool lit = level.highlighted == index;
    const Color back = lit ? kHighlightBack : kMenuBack;
    const Color text = lit ? kHighlightText : kMenuText;
    const int middle = top + kItemHeight / 2;
    painter.fillRect(all, row, back);
    if (item.checked) {
      drawCheckMark(painter, row, {(kRowsTop + kTextLeft) / 2, middle}, text);
    }
    painter.drawText(row, {kTextLeft, top + (kItemHeight - kFontHeight) / 2}, font, item.text, text,
                     back);
    if (!item.submenu.empty()) {
      drawSubmenuArrow(painter, row, {width - kRowsTop - 10, middle}, text);
    }
  }
}

// The keys act on the deepest level: up and down move the light, right or Enter opens a
// submenu, left or Escape closes it, Enter chooses, Escape on the menu itself dismisses it.
void PopupMenuX11::pressKey(KeySym symbol) {
  const std::size_t depth = levels_.size() - 1;
  const Level& level = levels_[depth];
  const std::size_t count = level.items->size();
  if (symbol == XK_Escape || symbol == XK_Left) {
    if (depth > 0) {
      closeLevelsFrom(depth);
    } else if (symbol == XK_Escape) {
      finish(std::nullopt);
    }
  } else if (symbol == XK_Return || symbol == XK_KP_Enter || symbol == XK_Right) {
    if (!level.highlighted) {
      return;
    }
    const MenuItem& item = (*level.items)[*level.highlighted];
    if (!item.submenu.empty()) {
      openSubmenuOf(depth);
      highlight(depth + 1, 0);
    } else if (symbol != XK_Right) {
      finish(item.command);
    }
  } else if (symbol == XK_Down) {
    highlight(depth, level.highlighted ? (*level.highlighted + 1) % count : 0);
  } else if (symbol == XK_Up) {
    highlight(depth, level.highlighted ? (*level.highlighted + count - 1) % count : count - 1);
  }
}

void PopupMenuX11::finish(std::optional<std::uint32_t> command) {
  chosen_ = command;
  open_ = false;
}

// Pointer positions are taken in screen coordinates: the grab reports them all to the first
// level's window, wherever the pointer is.
void PopupMenuX11::handleEvent(const XEvent& event) {
  switch (event.type) {
    case Expose:
      if (event.xexpose.count == 0) {
        for (Level& level : levels_) {
          if (level.window == event.xexpose.window) {
            paint(level);
          }
        }
      }
      break;
    case MotionNotify:
      pointerMoved({event.xmotion.x_root, event.xmotion.y_root});
      break;
    case ButtonPress:
      if (!rowAt({event.xbutton.x_root, event.xbutton.y_root})) {
        finish(std::nullopt);
      }
      break;
    case ButtonRelease:
      // The left button chooses; the release of the click that opened the menu chooses nothing.
      if (event.xbutton.button == Button1) {
        if (const auto at = rowAt({event.xbutton.x_root, event.xbutton.y_root}); at && at->second) {
          choose(at->first, *at->second);
        }
      }
      break;
    case KeyPress: {
      XKeyEvent key = event.xkey;
      pressKey(XLookupKeysym(&key, 0));
      break;
    }
    case UnmapNotify:
      if (!levels_.empty() && event.xunmap.window == levels_.front().window) {
        finish(std::nullopt);
      }
      break;
    default:
      break;
  }
}
