#include "platform/x11/x11_focus_watch.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

namespace {

// The longest property read, in 32-bit units: a title of a few kilobytes.
constexpr long kMostPropertyWords = 4096;

// The value of `property` of `window` as bytes of `format`-bit items; empty when it is not
// there.
std::string propertyBytes(Display* display, Window window, Atom property, Atom type, int format) {
  Atom actualType = 0;
  int actualFormat = 0;
  unsigned long count = 0;
  unsigned long remaining = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, property, 0, kMostPropertyWords, False, type, &actualType,
                         &actualFormat, &count, &remaining, &data) != Success ||
      data == nullptr) {
    return {};
  }
  std::string bytes;
  if (actualType == type && actualFormat == format) {
    // Xlib hands 32-bit items as longs.
    const std::size_t itemSize = format == 32 ? sizeof(long) : static_cast<std::size_t>(format / 8);
    bytes.assign(reinterpret_cast<const char*>(data), count * itemSize);
  }
  XFree(data);
  return bytes;
}

long firstLong(const std::string& bytes) {
  long value = 0;
  if (bytes.size() >= sizeof value) {
    std::copy_n(bytes.data(), sizeof value, reinterpret_cast<char*>(&value));
  }
  return value;
}

std::string baseName(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file name of the executable of process `pid`; empty when it cannot be known (another
// user's process, or one on another machine).
std::string executableOf(long pid) {
  if (pid <= 0) {
    return {};
  }
  const std::string proc = "/proc/" + std::to_string(pid);
  char target[4096];
  const ssize_t length = ::readlink((proc + "/exe").c_str(), target, sizeof target - 1);
  if (length <= 0) {
    return {};
  }
  std::string exe = baseName(std::string(target, static_cast<std::size_t>(length)));
  // HACK: Wine runs Windows programs in its own loader (wine-preloader, wine64-preloader) and
  // puts the Windows program's path first on its command line; that is the name users know.
  if (exe.starts_with("wine")) {
    std::ifstream cmdline(proc + "/cmdline", std::ios::binary);
    std::string first;
    std::getline(cmdline, first, '\0');
    if (!first.empty()) {
      exe = baseName(first);
    }
  }
  return exe;
}

}  // namespace

FocusWatchX11::~FocusWatchX11() {
  display_.unwatchRootProperties();
}

void FocusWatchX11::listen(std::function<void(const FocusedWindow&)> changed) {
  changed_ = std::move(changed);
  if (changed_) {
    display_.watchRootProperties(*this);
    active_ = 0;
  } else {
    display_.unwatchRootProperties();
  }
}

void FocusWatchX11::handleEvent(const XEvent& event) {
  if (event.type != PropertyNotify || event.xproperty.atom != display_.atom("_NET_ACTIVE_WINDOW")) {
    return;
  }
  const Window window = activeWindow();
  // Nothing in focus (the desktop itself) keeps what is in force.
  if (window == 0 || window == active_ || !changed_) {
    return;
  }
  active_ = window;
  changed_(describe(window));
}

Window FocusWatchX11::activeWindow() {
  return static_cast<Window>(firstLong(propertyBytes(
      display_.connection(), display_.root(), display_.atom("_NET_ACTIVE_WINDOW"), XA_WINDOW, 32)));
}

FocusedWindow FocusWatchX11::describe(Window window) {
  Display* x = display_.connection();
  FocusedWindow focused;
  XClassHint hint{};
  if (XGetClassHint(x, window, &hint) != 0) {
    focused.instance = hint.res_name != nullptr ? hint.res_name : "";
    focused.windowClass = hint.res_class != nullptr ? hint.res_class : "";
    XFree(hint.res_name);
    XFree(hint.res_class);
  }
  focused.title =
      propertyBytes(x, window, display_.atom("_NET_WM_NAME"), display_.atom("UTF8_STRING"), 8);
  if (focused.title.empty()) {
    focused.title = propertyBytes(x, window, XA_WM_NAME, XA_STRING, 8);
  }
  const long pid =
      firstLong(propertyBytes(x, window, display_.atom("_NET_WM_PID"), XA_CARDINAL, 32));
  focused.exe = executableOf(pid);
  focused.ours = display_.watches(window) || pid == static_cast<long>(::getpid());
  return focused;
}
