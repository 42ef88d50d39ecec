#include "platform/x11/x11_frame_hints.h"

#include <X11/Xutil.h>

#include "platform/x11/x11_display.h"

namespace {

// The window manager hints of the Motif convention: which frame functions and decorations the
// window gets. Resizing and maximising are never among them.
constexpr unsigned long kMotifFunctions = 1;
constexpr unsigned long kMotifDecorations = 2;
constexpr unsigned long kMotifFunctionMove = 4;
constexpr unsigned long kMotifFunctionMinimize = 8;
constexpr unsigned long kMotifFunctionClose = 32;
constexpr unsigned long kMotifDecorBorder = 2;
constexpr unsigned long kMotifDecorTitle = 8;
constexpr unsigned long kMotifDecorMenu = 16;
constexpr unsigned long kMotifDecorMinimize = 32;

}  // namespace

void setFixedFrameX11(DisplayX11& display, Window window, Size size, FrameX11 frame) {
  XSizeHints hints{};
  hints.flags = PPosition | PMinSize | PMaxSize | PWinGravity;
  hints.min_width = hints.max_width = size.width;
  hints.min_height = hints.max_height = size.height;
  hints.win_gravity = StaticGravity;
  XSetWMNormalHints(display.connection(), window, &hints);

  unsigned long motif[5] = {kMotifFunctions | kMotifDecorations, 0, 0, 0, 0};
  if (frame != FrameX11::kNone) {
    motif[1] = kMotifFunctionMove | kMotifFunctionClose;
    motif[2] = kMotifDecorBorder | kMotifDecorTitle | kMotifDecorMenu;
  }
  if (frame == FrameX11::kMainWindow) {
    motif[1] |= kMotifFunctionMinimize;
    motif[2] |= kMotifDecorMinimize;
  }
  const Atom atom = display.atom("_MOTIF_WM_HINTS");
  XChangeProperty(display.connection(), window, atom, atom, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(motif), 5);
}
