#pragma once

#include <X11/Xlib.h>

#include "platform/geometry.h"

class DisplayX11;

// What the window manager's frame offers a window of ours. None of them can be resized or
// maximised, as on Windows where their frames have no sizing border and no maximise box.
enum class FrameX11 {
  kNone,        // no frame at all
  kDialog,      // title bar with a close box
  kMainWindow,  // title bar with a close box and a minimise box
};

// Sets the size hints (minimum = maximum = `size`; static gravity keeps the client area where it
// was put, the frame around it) and the Motif hints of `frame`.
void setFixedFrameX11(DisplayX11& display, Window window, Size size, FrameX11 frame);
