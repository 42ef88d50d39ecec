#include "platform/x11/x11_message_box.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>

#include "platform/x11/x11_frame_hints.h"
#include "platform/x11/x11_painter.h"

namespace {

constexpr Color kBack = 0xF0F0F0;
constexpr Color kText = 0x000000;
constexpr Color kButtonFace = 0xE1E1E1;
constexpr Color kButtonHeld = 0xC4C4C4;
constexpr Color kButtonEdge = 0xADADAD;
constexpr const char* kFace = "ＭＳ Ｐゴシック";
constexpr int kMinimumWidth = 200;

}  // namespace

MessageBoxX11::MessageBoxX11(DisplayX11& display) : display_(display) {}

MessageBoxX11::~MessageBoxX11() = default;

void MessageBoxX11::show(std::string_view text, std::string_view caption) {
  if (open_) {
    return;
  }
  text_ = text;
  const TextFont font{kFace, kFontHeight};
  // Wide enough for the text and for the title beside the frame's icon and close box, as
  // Windows sizes a message box to its caption.
  const int textWidth = display_.fonts().textWidth(font, text_) + 2 * kMargin;
  const int titleWidth = display_.fonts().textWidth(font, caption) + kTitleBarChrome;
  size_ = {std::max({kMinimumWidth, textWidth, titleWidth}),
           kMargin + kFontHeight + kMargin + kButton.height + kMargin / 2};
  const Size screen = display_.screenSize();

  Display* x = display_.connection();
  XSetWindowAttributes attributes{};
  attributes.background_pixel = display_.pixelOf(kBack);
  attributes.event_mask =
      ExposureMask | ButtonPressMask | ButtonReleaseMask | KeyPressMask | StructureNotifyMask;
  window_ = XCreateWindow(x, display_.root(), (screen.width - size_.width) / 2,
                          (screen.height - size_.height) / 2, static_cast<unsigned>(size_.width),
                          static_cast<unsigned>(size_.height), 0, CopyFromParent, InputOutput,
                          CopyFromParent, CWBackPixel | CWEventMask, &attributes);

  const std::string title(caption);
  XStoreName(x, window_, title.c_str());
  XChangeProperty(x, window_, display_.atom("_NET_WM_NAME"), display_.atom("UTF8_STRING"), 8,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(title.data()),
                  static_cast<int>(title.size()));
  const Atom dialog = display_.atom("_NET_WM_WINDOW_TYPE_DIALOG");
  XChangeProperty(x, window_, display_.atom("_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&dialog), 1);
  setFixedFrameX11(display_, window_, size_, FrameX11::kDialog);
  Atom deleteWindow = display_.atom("WM_DELETE_WINDOW");
  XSetWMProtocols(x, window_, &deleteWindow, 1);

  painter_ = std::make_unique<PainterX11>(display_, window_);
  display_.watch(window_, *this);
  buttonHeld_ = false;
  open_ = true;
  XMapRaised(x, window_);
  display_.runModal(*this, [this] { return !open_; });

  display_.unwatch(window_);
  painter_.reset();
  XDestroyWindow(x, window_);
  XFlush(x);
  window_ = 0;
}

Rect MessageBoxX11::buttonRect() const {
  const int left = (size_.width - kButton.width) / 2;
  const int top = size_.height - kMargin / 2 - kButton.height;
  return {left, top, left + kButton.width, top + kButton.height};
}

void MessageBoxX11::paint() {
  const Rect all{0, 0, size_.width, size_.height};
  const TextFont font{kFace, kFontHeight};
  painter_->fillRect(all, all, kBack);
  painter_->drawText(all, {kMargin, kMargin}, font, text_, kText, kBack);
  const Rect button = buttonRect();
  const Color face = buttonHeld_ ? kButtonHeld : kButtonFace;
  painter_->roundRect(all, button, {3, 3}, face, kButtonEdge);
  const int labelWidth = display_.fonts().textWidth(font, "OK");
  painter_->drawText(all,
                     {button.left + (button.width() - labelWidth) / 2,
                      button.top + (button.height() - kFontHeight) / 2},
                     font, "OK", kText, face);
}

void MessageBoxX11::handleEvent(const XEvent& event) {
  switch (event.type) {
    case MapNotify:
      // Enter and Escape must reach the box without the user clicking it first.
      XSetInputFocus(display_.connection(), window_, RevertToParent, CurrentTime);
      break;
    case Expose:
      if (event.xexpose.count == 0) {
        paint();
      }
      break;
    case ButtonPress:
      if (event.xbutton.button == Button1 &&
          buttonRect().contains({event.xbutton.x, event.xbutton.y})) {
        buttonHeld_ = true;
        paint();
      }
      break;
    case ButtonRelease:
      // Like any push button: only a release over the button that was pressed counts.
      if (event.xbutton.button == Button1 && buttonHeld_) {
        buttonHeld_ = false;
        paint();
        if (buttonRect().contains({event.xbutton.x, event.xbutton.y})) {
          open_ = false;
        }
      }
      break;
    case KeyPress: {
      XKeyEvent key = event.xkey;
      const KeySym symbol = XLookupKeysym(&key, 0);
      if (symbol == XK_Return || symbol == XK_KP_Enter || symbol == XK_Escape ||
          symbol == XK_space) {
        open_ = false;
      }
      break;
    }
    case ClientMessage:
      if (event.xclient.message_type == display_.atom("WM_PROTOCOLS") &&
          static_cast<Atom>(event.xclient.data.l[0]) == display_.atom("WM_DELETE_WINDOW")) {
        open_ = false;
      }
      break;
    default:
      break;
  }
}
