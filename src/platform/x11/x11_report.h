#pragma once

#include <X11/Xlib.h>

#include <functional>
#include <string_view>

// Reports "x11: <message>" as one line (stderr and the report log): the X11 backend's only way of
// telling about a failure of the display.
void reportX11(std::string_view message);

// Makes Xlib report protocol errors through reportX11 (each kind once) instead of ending the
// process, and a lost connection with one line before the process ends with exit code 1.
// Anything that installs handlers of its own (GTK) calls this again afterwards.
void installX11ErrorHandlers();

// What to do, once, when the connection to the X server is lost, before the process ends: no X
// call can be made any more. Runs on the thread that found the connection gone.
void setX11ConnectionLostAction(std::function<void()> action);

// The protocol error handler installX11ErrorHandlers installs, for code that must put it back
// after a library replaced it (GTK).
int handleX11ProtocolError(Display* display, XErrorEvent* error);
