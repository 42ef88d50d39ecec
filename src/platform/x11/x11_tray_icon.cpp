#include "platform/x11/x11_tray_icon.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/window_messages.h"
#include "platform/x11/x11_icon.h"

namespace {

constexpr long kRequestDock = 0;  // SYSTEM_TRAY_REQUEST_DOCK
constexpr unsigned long kXEmbedVersion = 0;
constexpr unsigned long kXEmbedMapped = 1;
constexpr int kInitialSize = 22;

}  // namespace

TrayIconX11::TrayIconX11(DisplayX11& display)
    : display_(display),
      selection_(display.atom(("_NET_SYSTEM_TRAY_S" + std::to_string(display.screen())).c_str())),
      tooltip_(display) {
  // A tray that starts later announces itself on the root window.
  display_.watch(display_.root(), *this);
}

TrayIconX11::~TrayIconX11() {
  destroyIcon();
  display_.unwatch(display_.root());
}

// The tip is also the icon window's name, for trays that show names.
void TrayIconX11::setTip(std::string_view tip) {
  tip_ = tip;
  if (iconWindow_ == 0) {
    return;
  }
  Display* x = display_.connection();
  XStoreName(x, iconWindow_, tip_.c_str());
  XChangeProperty(x, iconWindow_, display_.atom("_NET_WM_NAME"), display_.atom("UTF8_STRING"), 8,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(tip_.data()),
                  static_cast<int>(tip_.size()));
}

void TrayIconX11::add(WindowHandle window, int iconId, int, std::string_view tip) {
  destroyIcon();
  owner_ = window;
  iconId_ = iconId;
  Display* x = display_.connection();
  XSetWindowAttributes attributes{};
  attributes.background_pixel = display_.pixelOf(0x191919);
  attributes.event_mask =
      ExposureMask | ButtonPressMask | StructureNotifyMask | EnterWindowMask | LeaveWindowMask;
  iconWindow_ =
      XCreateWindow(x, display_.root(), 0, 0, kInitialSize, kInitialSize, 0, CopyFromParent,
                    InputOutput, CopyFromParent, CWBackPixel | CWEventMask, &attributes);
  size_ = kInitialSize;
  setTip(tip);
  // The tray maps the window itself once it has taken it in.
  unsigned long embedInfo[2] = {kXEmbedVersion, kXEmbedMapped};
  const Atom info = display_.atom("_XEMBED_INFO");
  XChangeProperty(x, iconWindow_, info, info, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(embedInfo), 2);
  display_.watch(iconWindow_, *this);
  setDocked(false);
  requestDock();
}

void TrayIconX11::remove(WindowHandle window, int iconId) {
  if (window == owner_ && iconId == iconId_) {
    destroyIcon();
  }
}

void TrayIconX11::destroyIcon() {
  if (iconWindow_ == 0) {
    return;
  }
  hideTip();
  display_.unwatch(iconWindow_);
  if (manager_ != 0) {
    display_.unwatch(manager_);
  }
  XDestroyWindow(display_.connection(), iconWindow_);
  XFlush(display_.connection());
  iconWindow_ = 0;
  manager_ = 0;
  owner_ = kNoWindow;
  docked_ = false;
}

// Asks the tray that owns the screen's tray selection, if any, to take the icon in. The tray's
// end is watched so that the icon can wait for the next one.
void TrayIconX11::requestDock() {
  Display* x = display_.connection();
  XGrabServer(x);
  manager_ = XGetSelectionOwner(x, selection_);
  if (manager_ != 0) {
    XSelectInput(x, manager_, StructureNotifyMask);
  }
  XUngrabServer(x);
  if (manager_ == 0) {
    XFlush(x);
    return;
  }
  display_.watch(manager_, *this);
  display_.sendClientMessage(manager_, manager_, "_NET_SYSTEM_TRAY_OPCODE",
                             {CurrentTime, kRequestDock, static_cast<long>(iconWindow_)},
                             NoEventMask);
  XFlush(x);
}

void TrayIconX11::hideTip() {
  if (tooltip_.window() != 0) {
    display_.unwatch(tooltip_.window());
    tooltip_.hide();
  }
}

void TrayIconX11::setDocked(bool docked) {
  const bool lost = docked_ && !docked;
  docked_ = docked;
  DrawnWindowSystem* windows = display_.windows();
  if (lost && windows != nullptr) {
    windows->postMessage(owner_, kMessageTrayNotify, static_cast<WParam>(iconId_),
                         kMessageLeftButtonDown);
  }
}

void TrayIconX11::paint() {
  if (iconWindow_ == 0 || size_ <= 0) {
    return;
  }
  Display* x = display_.connection();
  const int depth = DefaultDepth(x, display_.screen());
  XImage* image =
      XCreateImage(x, DefaultVisual(x, display_.screen()), static_cast<unsigned>(depth), ZPixmap, 0,
                   nullptr, static_cast<unsigned>(size_), static_cast<unsigned>(size_), 32, 0);
  if (image == nullptr) {
    return;
  }
  image->data = static_cast<char*>(std::calloc(static_cast<std::size_t>(image->bytes_per_line),
                                               static_cast<std::size_t>(size_)));
  const auto pixels = drawAppIcon(size_);
  for (int row = 0; row < size_; ++row) {
    for (int column = 0; column < size_; ++column) {
      const std::uint32_t argb = pixels[static_cast<std::size_t>(row) * size_ + column];
      // ARGB to 0x00BBGGRR.
      const Color color = ((argb >> 16) & 0xFF) | (argb & 0xFF00) | ((argb & 0xFF) << 16);
      XPutPixel(image, column, row, display_.pixelOf(color));
    }
  }
  XPutImage(x, iconWindow_, DefaultGC(x, display_.screen()), image, 0, 0, 0, 0,
            static_cast<unsigned>(size_), static_cast<unsigned>(size_));
  XDestroyImage(image);  // frees the pixel data too
}

void TrayIconX11::handleEvent(const XEvent& event) {
  switch (event.type) {
    case ClientMessage:
      // A tray took the selection: dock into it if the icon is waiting.
      if (event.xclient.window == display_.root() &&
          event.xclient.message_type == display_.atom("MANAGER") &&
          static_cast<Atom>(event.xclient.data.l[1]) == selection_ && iconWindow_ != 0 &&
          !docked_) {
        if (manager_ != 0) {
          display_.unwatch(manager_);
        }
        requestDock();
      }
      break;
    case ReparentNotify:
      if (event.xreparent.window == iconWindow_) {
        setDocked(event.xreparent.parent != display_.root());
        // Back on the root window the icon would show as a stray square; it waits unmapped.
        if (!docked_) {
          XUnmapWindow(display_.connection(), iconWindow_);
        }
      }
      break;
    case DestroyNotify:
      if (event.xdestroywindow.window == manager_ && manager_ != 0) {
        display_.unwatch(manager_);
        manager_ = 0;
      }
      break;
    case ConfigureNotify:
      if (event.xconfigure.window == iconWindow_) {
        size_ = std::max(1, std::min(event.xconfigure.width, event.xconfigure.height));
      }
      break;
    case Expose:
      if (event.xexpose.count != 0) {
        break;
      }
      if (event.xexpose.window == tooltip_.window()) {
        tooltip_.paint();
      } else {
        paint();
      }
      break;
    case EnterNotify:
      if (event.xcrossing.window == iconWindow_ && event.xcrossing.mode == NotifyNormal &&
          docked_) {
        tooltip_.show(tip_, {event.xcrossing.x_root, event.xcrossing.y_root});
        display_.watch(tooltip_.window(), *this);
      }
      break;
    case LeaveNotify:
      hideTip();
      break;
    case ButtonPress: {
      hideTip();
      DrawnWindowSystem* windows = display_.windows();
      const unsigned button = event.xbutton.button;
      if (windows == nullptr || (button != Button1 && button != Button3)) {
        break;
      }
      // The pointer position goes along first: a menu opened for this click appears there.
      windows->pointerMoved({event.xbutton.x_root, event.xbutton.y_root});
      windows->postMessage(owner_, kMessageTrayNotify, static_cast<WParam>(iconId_),
                           button == Button1 ? kMessageLeftButtonDown : kMessageRightButtonDown);
      break;
    }
    default:
      break;
  }
}
