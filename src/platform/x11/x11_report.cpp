#include "platform/x11/x11_report.h"

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <utility>

#include "common/report_line.h"

namespace {

// A failing request tends to fail again on every repaint, so each kind of error (error code and
// request) is told once.
}  // namespace

int handleX11ProtocolError(Display* display, XErrorEvent* error) {
  static std::mutex mutex;
  static std::set<std::pair<int, int>> reported;
  {
    const std::lock_guard lock(mutex);
    if (!reported.insert({error->error_code, error->request_code}).second) {
      return 0;
    }
  }
  char text[256] = {};
  XGetErrorText(display, error->error_code, text, sizeof text);
  reportX11(std::string(text) + " (request " + std::to_string(error->request_code) + ")");
  return 0;
}

namespace {

// Xlib's handler of a lost connection takes no context, so the action lives here.
std::function<void()>& connectionLostAction() {
  static std::function<void()> action;
  return action;
}

// Xlib cannot go on without its connection and this handler must not return. The action saves
// what must survive; then the process ends at once, without running the destructors of objects
// that still hold the dead connection.
int onConnectionLost(Display*) {
  reportX11("lost the connection to the display; emulated input could not be released");
  if (const std::function<void()> action = std::exchange(connectionLostAction(), nullptr)) {
    action();
  }
  std::fflush(nullptr);
  std::_Exit(1);
}

}  // namespace

void setX11ConnectionLostAction(std::function<void()> action) {
  connectionLostAction() = std::move(action);
}

void reportX11(std::string_view message) {
  reportLine("x11", message);
}

void installX11ErrorHandlers() {
  XSetErrorHandler(handleX11ProtocolError);
  XSetIOErrorHandler(onConnectionLost);
}
