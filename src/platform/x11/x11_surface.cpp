#include "platform/x11/x11_surface.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <vector>

#include "platform/window_messages.h"
#include "platform/x11/x11_frame_hints.h"
#include "platform/x11/x11_icon.h"
#include "platform/x11/x11_keys.h"

namespace {

constexpr long kEventMask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                            KeyPressMask | KeyReleaseMask | StructureNotifyMask |
                            PropertyChangeMask;

// ICCCM window states in WM_STATE.
constexpr long kNormalState = 1;
constexpr long kIconicState = 3;

// The source of a _NET_ACTIVE_WINDOW request: 2 is a pager or taskbar, which window managers
// obey where they would refuse a program that raises itself.
constexpr long kActivationFromPager = 2;

constexpr int kIconSizes[] = {16, 32, 48};

}  // namespace

SurfaceX11::SurfaceX11(DisplayX11& display, WindowHandle window, const SurfaceSetup& setup)
    : display_(display),
      window_(window),
      size_{std::max(1, setup.client.width()), std::max(1, setup.client.height())},
      // A captioned window gets a frame; a window without caption gets none.
      frame_(setup.frame != setup.client ? FrameX11::kMainWindow : FrameX11::kNone) {
  Display* x = display_.connection();
  XSetWindowAttributes attributes{};
  attributes.background_pixel = display_.pixelOf(setup.background);
  attributes.event_mask = kEventMask;
  xWindow_ = XCreateWindow(x, display_.root(), setup.client.left, setup.client.top,
                           static_cast<unsigned>(size_.width), static_cast<unsigned>(size_.height),
                           0, CopyFromParent, InputOutput, CopyFromParent,
                           CWBackPixel | CWEventMask, &attributes);
  XGCValues copyValues{};
  copyValues.graphics_exposures = False;
  copyGc_ = XCreateGC(x, xWindow_, GCGraphicsExposures, &copyValues);
  makeBackBuffer(size_, setup.background);

  setNames(setup.title);
  setFixedFrameX11(display_, xWindow_, size_, frame_);
  if (setup.icon != 0) {
    setIcon();
  }
  Atom deleteWindow = display_.atom("WM_DELETE_WINDOW");
  XSetWMProtocols(x, xWindow_, &deleteWindow, 1);
  display_.watch(xWindow_, *this);
  display_.setNativeWindow(window_, xWindow_);
}

SurfaceX11::~SurfaceX11() {
  display_.unwatch(xWindow_);
  display_.setNativeWindow(window_, None);
  painter_.reset();
  XFreePixmap(display_.connection(), backBuffer_);
  XFreeGC(display_.connection(), copyGc_);
  XDestroyWindow(display_.connection(), xWindow_);
  XFlush(display_.connection());
}

void SurfaceX11::setNames(std::string_view title) {
  Display* x = display_.connection();
  const std::string text(title);
  XStoreName(x, xWindow_, text.c_str());
  XChangeProperty(x, xWindow_, display_.atom("_NET_WM_NAME"), display_.atom("UTF8_STRING"), 8,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(text.data()),
                  static_cast<int>(text.size()));
  XClassHint classHint{};
  char name[] = "veltrad";
  char className[] = "Veltrad";
  classHint.res_name = name;
  classHint.res_class = className;
  XSetClassHint(x, xWindow_, &classHint);
}

// _NET_WM_ICON holds width, height and the ARGB pixels of each size, one per long.
void SurfaceX11::setIcon() {
  std::vector<unsigned long> data;
  for (const int size : kIconSizes) {
    data.push_back(static_cast<unsigned long>(size));
    data.push_back(static_cast<unsigned long>(size));
    for (const std::uint32_t pixel : drawAppIcon(size)) {
      data.push_back(pixel);
    }
  }
  XChangeProperty(display_.connection(), xWindow_, display_.atom("_NET_WM_ICON"), XA_CARDINAL, 32,
                  PropModeReplace, reinterpret_cast<unsigned char*>(data.data()),
                  static_cast<int>(data.size()));
}

void SurfaceX11::makeBackBuffer(Size size, Color background) {
  Display* x = display_.connection();
  const Pixmap pixmap = XCreatePixmap(x, xWindow_, static_cast<unsigned>(size.width),
                                      static_cast<unsigned>(size.height),
                                      static_cast<unsigned>(DefaultDepth(x, display_.screen())));
  auto painter = std::make_unique<PainterX11>(display_, pixmap);
  const Rect all{0, 0, size.width, size.height};
  painter->fillRect(all, all, background);
  if (backBuffer_ != 0) {
    XCopyArea(x, backBuffer_, pixmap, copyGc_, 0, 0, static_cast<unsigned>(size.width),
              static_cast<unsigned>(size.height), 0, 0);
    painter_.reset();
    XFreePixmap(x, backBuffer_);
  }
  backBuffer_ = pixmap;
  painter_ = std::move(painter);
  size_ = size;
}

// Hiding withdraws the window. Showing raises it and asks the window manager to activate it, so
// a window brought back from the tray or by a second start comes to the front.
void SurfaceX11::setVisible(bool visible) {
  Display* x = display_.connection();
  if (visible) {
    XMapRaised(x, xWindow_);
    activate();
  } else {
    XWithdrawWindow(x, xWindow_, display_.screen());
  }
  XFlush(x);
}

void SurfaceX11::activate() {
  display_.sendClientMessage(display_.root(), xWindow_, "_NET_ACTIVE_WINDOW",
                             {kActivationFromPager, CurrentTime},
                             SubstructureRedirectMask | SubstructureNotifyMask);
}

void SurfaceX11::setFrame(const Rect&, const Rect& client) {
  const Size size{std::max(1, client.width()), std::max(1, client.height())};
  if (size != size_) {
    setFixedFrameX11(display_, xWindow_, size, frame_);
    makeBackBuffer(size, 0);
  }
  XMoveResizeWindow(display_.connection(), xWindow_, client.left, client.top,
                    static_cast<unsigned>(size.width), static_cast<unsigned>(size.height));
}

void SurfaceX11::fillRect(const DrawTarget& target, const Rect& rect, Color color) {
  painter_->fillRect(target.clip, rect, color);
}

void SurfaceX11::fillRects(const DrawTarget& target, std::span<const Rect> rects, Color color) {
  painter_->fillRects(target.clip, rects, color);
}

void SurfaceX11::roundRect(const DrawTarget& target, const Rect& rect, Size corner, Color fill,
                           Color outline) {
  painter_->roundRect(target.clip, rect, corner, fill, outline);
}

void SurfaceX11::drawText(const DrawTarget& target, Point origin, const TextFont& font,
                          std::string_view text, Color textColor, Color background) {
  painter_->drawText(target.clip, origin, font, text, textColor, background);
}

int SurfaceX11::textWidth(const TextFont& font, std::string_view text) {
  return display_.fonts().textWidth(font, text);
}

void SurfaceX11::present(const Rect& area) {
  const Rect shown = area.intersect({0, 0, size_.width, size_.height});
  if (shown.empty()) {
    return;
  }
  Display* x = display_.connection();
  XCopyArea(x, backBuffer_, xWindow_, copyGc_, shown.left, shown.top,
            static_cast<unsigned>(shown.width()), static_cast<unsigned>(shown.height()), shown.left,
            shown.top);
}

void SurfaceX11::handleEvent(const XEvent& event) {
  DrawnWindowSystem* windows = display_.windows();
  if (windows == nullptr) {
    return;
  }
  switch (event.type) {
    case Expose: {
      // The back buffer holds the last paint, so the lost pixels come back at once, even while
      // a menu or message box runs its own loop; the program then paints afresh.
      const XExposeEvent& expose = event.xexpose;
      present({expose.x, expose.y, expose.x + expose.width, expose.y + expose.height});
      if (expose.count == 0) {
        windows->exposed(window_);
      }
      break;
    }
    case ButtonPress:
    case ButtonRelease: {
      const XButtonEvent& button = event.xbutton;
      if (button.button != Button1 && button.button != Button3) {
        break;
      }
      const PointerButton which =
          button.button == Button1 ? PointerButton::left : PointerButton::right;
      const Point screen{button.x_root, button.y_root};
      if (event.type == ButtonPress) {
        windows->pointerPressed(screen, which);
      } else {
        windows->pointerReleased(screen, which);
      }
      break;
    }
    case MotionNotify:
      windows->pointerMoved({event.xmotion.x_root, event.xmotion.y_root});
      break;
    case KeyPress:
    case KeyRelease: {
      XKeyEvent key = event.xkey;
      const std::uint32_t virtualKey = virtualKeyOf(XLookupKeysym(&key, 0));
      if (virtualKey == 0) {
        break;
      }
      if (event.type == KeyPress) {
        windows->keyPressed(window_, virtualKey);
      } else {
        windows->keyReleased(window_, virtualKey);
      }
      break;
    }
    case ClientMessage:
      if (event.xclient.message_type == display_.atom("WM_PROTOCOLS") &&
          static_cast<Atom>(event.xclient.data.l[0]) == display_.atom("WM_DELETE_WINDOW")) {
        windows->closeRequested(window_);
      }
      break;
    case ConfigureNotify: {
      // A window manager puts the window inside its frame, so the event's own position is
      // relative to that frame; ask the server where the client area lies on the screen.
      int x = 0;
      int y = 0;
      Window child = 0;
      if (XTranslateCoordinates(display_.connection(), xWindow_, display_.root(), 0, 0, &x, &y,
                                &child)) {
        windows->clientMoved(window_, {x, y});
      }
      break;
    }
    case PropertyNotify:
      if (event.xproperty.atom == display_.atom("WM_STATE")) {
        onWindowState();
      }
      break;
    default:
      break;
  }
}

// The window manager tells in WM_STATE whether the user minimised or restored the window.
void SurfaceX11::onWindowState() {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  const Atom state = display_.atom("WM_STATE");
  if (XGetWindowProperty(display_.connection(), xWindow_, state, 0, 2, False, state, &type, &format,
                         &count, &after, &data) != Success) {
    return;
  }
  long value = -1;
  if (data != nullptr && format == 32 && count >= 1) {
    value = reinterpret_cast<const long*>(data)[0];
  }
  if (data != nullptr) {
    XFree(data);
  }
  DrawnWindowSystem* windows = display_.windows();
  if (value == kIconicState) {
    windows->minimized(window_);
  } else if (value == kNormalState) {
    windows->restored(window_);
  }
}
