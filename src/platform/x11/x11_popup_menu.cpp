#include "platform/x11/x11_popup_menu.h"

#include <X11/Xatom.h>
#include <X11/keysym.h>

#include <algorithm>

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

}  // namespace

PopupMenuX11::PopupMenuX11(DisplayX11& display) : display_(display) {}

PopupMenuX11::~PopupMenuX11() = default;

void PopupMenuX11::track(int menuResource, Point screen, WindowHandle owner) {
  items_ = menuItems(menuResource);
  if (items_.empty() || open_) {
    return;
  }
  const TextFont font{kFace, kFontHeight};
  int widest = 0;
  for (const MenuItem& item : items_) {
    widest = std::max(widest, display_.fonts().textWidth(font, item.text));
  }
  width_ = kTextLeft + widest + kTextRight + kRowsTop;
  height_ = kRowsTop * 2 + kItemHeight * static_cast<int>(items_.size());
  // The whole menu stays on the screen: pushed left or up from the pointer where it would not fit.
  const Size screenSize = display_.screenSize();
  const int left = std::max(0, std::min(screen.x, screenSize.width - width_));
  const int top = std::max(0, std::min(screen.y, screenSize.height - height_));

  Display* x = display_.connection();
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  attributes.save_under = True;
  attributes.background_pixel = display_.pixelOf(kMenuBack);
  attributes.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                          KeyPressMask | StructureNotifyMask;
  window_ =
      XCreateWindow(x, display_.root(), left, top, static_cast<unsigned>(width_),
                    static_cast<unsigned>(height_), 0, CopyFromParent, InputOutput, CopyFromParent,
                    CWOverrideRedirect | CWSaveUnder | CWBackPixel | CWEventMask, &attributes);
  const Atom type = display_.atom("_NET_WM_WINDOW_TYPE_POPUP_MENU");
  XChangeProperty(x, window_, display_.atom("_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&type), 1);
  painter_ = std::make_unique<PainterX11>(display_, window_);
  display_.watch(window_, *this);
  highlighted_.reset();
  chosen_.reset();
  open_ = true;
  XMapRaised(x, window_);

  if (grabInput()) {
    display_.runModal(*this, [this] { return !open_; });
  } else {
    open_ = false;
  }

  XUngrabPointer(x, CurrentTime);
  XUngrabKeyboard(x, CurrentTime);
  display_.unwatch(window_);
  painter_.reset();
  XDestroyWindow(x, window_);
  XFlush(x);
  window_ = 0;
  if (chosen_ && display_.windows() != nullptr) {
    display_.windows()->postMessage(owner, kMessageCommand, items_[*chosen_].command, 0);
  }
}

// Pointer and keyboard both come to the menu, wherever the pointer goes, so that a click
// elsewhere can close it.
bool PopupMenuX11::grabInput() {
  Display* x = display_.connection();
  constexpr unsigned kPointerEvents = ButtonPressMask | ButtonReleaseMask | PointerMotionMask;
  for (int attempt = 0; attempt < kGrabAttempts; ++attempt) {
    XSync(x, False);
    const int pointer = XGrabPointer(x, window_, False, kPointerEvents, GrabModeAsync,
                                     GrabModeAsync, None, None, CurrentTime);
    const int keyboard = pointer == GrabSuccess ? XGrabKeyboard(x, window_, False, GrabModeAsync,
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

std::optional<std::size_t> PopupMenuX11::itemAt(int x, int y) const {
  if (x < kRowsTop || x >= width_ - kRowsTop || y < kRowsTop || y >= height_ - kRowsTop) {
    return std::nullopt;
  }
  return static_cast<std::size_t>((y - kRowsTop) / kItemHeight);
}

void PopupMenuX11::highlight(std::optional<std::size_t> item) {
  if (item != highlighted_) {
    highlighted_ = item;
    paint();
  }
}

void PopupMenuX11::paint() {
  const Rect all{0, 0, width_, height_};
  painter_->fillRect(all, all, kMenuBorder);
  painter_->fillRect(all, {kBorder, kBorder, width_ - kBorder, height_ - kBorder}, kMenuBack);
  const TextFont font{kFace, kFontHeight};
  for (std::size_t index = 0; index < items_.size(); ++index) {
    const int top = kRowsTop + kItemHeight * static_cast<int>(index);
    const Rect row{kRowsTop, top, width_ - kRowsTop, top + kItemHeight};
    const bool lit = highlighted_ == index;
    const Color back = lit ? kHighlightBack : kMenuBack;
    painter_->fillRect(all, row, back);
    painter_->drawText(row, {kTextLeft, top + (kItemHeight - kFontHeight) / 2}, font,
                       items_[index].text, lit ? kHighlightText : kMenuText, back);
  }
}

void PopupMenuX11::finish(std::optional<std::size_t> chosen) {
  chosen_ = chosen;
  open_ = false;
}

// Pointer positions are relative to the menu window, wherever the pointer is (the grab).
void PopupMenuX11::handleEvent(const XEvent& event) {
  switch (event.type) {
    case Expose:
      if (event.xexpose.count == 0) {
        paint();
      }
      break;
    case MotionNotify:
      highlight(itemAt(event.xmotion.x, event.xmotion.y));
      break;
    case ButtonPress:
      if (!itemAt(event.xbutton.x, event.xbutton.y)) {
        finish(std::nullopt);
      }
      break;
    case ButtonRelease:
      // The left button chooses; the release of the click that opened the menu chooses nothing.
      if (event.xbutton.button == Button1) {
        if (const auto item = itemAt(event.xbutton.x, event.xbutton.y)) {
          finish(item);
        }
      }
      break;
    case KeyPress: {
      XKeyEvent key = event.xkey;
      const KeySym symbol = XLookupKeysym(&key, 0);
      const std::size_t count = items_.size();
      if (symbol == XK_Escape) {
        finish(std::nullopt);
      } else if (symbol == XK_Return || symbol == XK_KP_Enter) {
        if (highlighted_) {
          finish(highlighted_);
        }
      } else if (symbol == XK_Down) {
        highlight(highlighted_ ? (*highlighted_ + 1) % count : 0);
      } else if (symbol == XK_Up) {
        highlight(highlighted_ ? (*highlighted_ + count - 1) % count : count - 1);
      }
      break;
    }
    case UnmapNotify:
      finish(std::nullopt);
      break;
    default:
      break;
  }
}
