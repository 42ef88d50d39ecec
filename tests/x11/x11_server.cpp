/*
 * Test support for running the program against a real X server: it starts a private Xvfb, learns
 * the display number the server picked through a pipe, and ends and reaps that server and any
 * helper processes on destruction. X11Test builds on it, opening the program's own display and
 * window system plus a separate probe connection. Every message of its one window class goes
 * through procedure into log, which seen filters. pumpUntil drives dispatch while a condition is
 * polled, and the free helpers read the server's state through whichever connection they are
 * given. SetUp must run before any other member is used; TearDown closes the probe, then the
 * window system, display and server, in that order.
 */
#include "x11_server.h"

#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

#include "platform/window_messages.h"

// Declared so that posix_spawnp hands the child this process's environment, PATH included.
extern char** environ;

namespace {

// Output goes nowhere; descriptors without close-on-exec are inherited.
pid_t spawn(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) {
    // The const_cast only fits the exec-style signature; the strings stay alive in `arguments`
    // until the call returns.
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  // The argument vector must end with a null pointer.
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  // posix_spawnp searches PATH for argv[0] and returns an error number instead of setting errno;
  // any failure becomes -1, which callers read as not started.
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
    pid = -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Asks the process to end and reaps it; one that is still there after a few seconds (a tray
// host or server stuck on a dead client) is killed, so that no test waits on it for ever.
void endProcess(pid_t pid) {
  if (pid <= 0) {
    return;
  }
  // SIGTERM first, then a poll every 10 ms: waitpid with WNOHANG returns 0 while the child runs,
  // and the loop also ends when it returns the reaped pid or -1.
  kill(pid, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (waitpid(pid, nullptr, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// Xlib's handler as it was before the first replacement, kept so that every error other than
// BadWindow still reaches it.
XErrorHandler defaultErrorHandler = nullptr;
int ignoreVanishedWindows(Display* display, XErrorEvent* error) {
  // Returning 0 from the handler makes Xlib carry on after the error.
  return error->error_code == BadWindow ? 0 : defaultErrorHandler(display, error);
}

}  // namespace

Display* openProbe(const std::string& displayName) {
  Display* probe = XOpenDisplay(displayName.c_str());
  // Installed only once: a second XSetErrorHandler call would return ignoreVanishedWindows itself,
  // and forwarding to it would recurse for ever. The handler is process-wide, so it covers every
  // connection, not only this probe.
  if (probe != nullptr && defaultErrorHandler == nullptr) {
    defaultErrorHandler = XSetErrorHandler(ignoreVanishedWindows);
  }
  return probe;
}

XvfbServer::XvfbServer() {
  int channel[2];
  // On failure pid_ stays -1 and name_ stays empty, which name() reports as a server that did not
  // start.
  if (pipe(channel) != 0) {
    return;
  }
  // Only the write end may reach Xvfb, since its number is on the command line; the read end is
  // closed on exec.
  fcntl(channel[0], F_SETFD, FD_CLOEXEC);
  // The server writes the display number it chose to the descriptor, once it accepts clients.
  pid_ = spawn({"Xvfb", "-displayfd", std::to_string(channel[1]), "-screen", "0", "1920x1080x24",
                "-nolisten", "tcp"});
  // Closing the parent's copy of the write end lets read return 0 once Xvfb exits or closes its
  // copy, instead of waiting for data that never comes.
  close(channel[1]);
  std::string number;
  pollfd readable{channel[0], POLLIN, 0};
  // Reads one byte at a time until a newline, end of file, an error or 20 s without data; for
  // example "1\n" gives the name ":1". A failed spawn skips the loop.
  while (pid_ > 0 && ::poll(&readable, 1, 20000) > 0) {
    char c = 0;
    if (read(channel[0], &c, 1) != 1 || c == '\n') {
      break;
    }
    number += c;
  }
  close(channel[0]);
  if (!number.empty()) {
    name_ = ":" + number;
  }
}

XvfbServer::~XvfbServer() {
  // A server stopped by signal(SIGSTOP) is let go on first, so it can act on the SIGTERM instead
  // of being killed after the five seconds.
  if (pid_ > 0) {
    kill(pid_, SIGCONT);
  }
  endProcess(pid_);
}

void XvfbServer::signal(int number) const {
  if (pid_ > 0) {
    kill(pid_, number);
  }
}

// A failed spawn leaves pid_ at -1, so started() is false and the destructor does nothing.
ChildProcess::ChildProcess(const std::vector<std::string>& arguments) : pid_(spawn(arguments)) {}

ChildProcess::~ChildProcess() {
  endProcess(pid_);
}

bool onPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  // An unset PATH gives no folders and so false; an empty entry yields a relative path checked
  // against the current directory.
  std::stringstream folders(path == nullptr ? "" : path);
  for (std::string folder; std::getline(folders, folder, ':');) {
    if (access((std::filesystem::path(folder) / program).c_str(), X_OK) == 0) {
      return true;
    }
  }
  return false;
}

Window findWindow(Display* display, const std::function<bool(Window)>& match) {
  // Held in a std::function so the lambda can call itself. Each child is tested before its own
  // subtree, and the next sibling only after that whole subtree; a window whose tree query fails,
  // for instance one that has gone, yields 0.
  std::function<Window(Window)> search = [&](Window parent) -> Window {
    Window root = 0;
    Window up = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, parent, &root, &up, &children, &count)) {
      return 0;
    }
    Window found = 0;
    for (unsigned index = 0; index < count && found == 0; ++index) {
      found = match(children[index]) ? children[index] : search(children[index]);
    }
    // The child list is freed only when Xlib allocated one.
    if (children != nullptr) {
      XFree(children);
    }
    return found;
  };
  return search(DefaultRootWindow(display));
}

std::string windowName(Display* display, Window window) {
  char* name = nullptr;
  std::string text;
  if (XFetchName(display, window, &name) && name != nullptr) {
    text = name;
    XFree(name);
  }
  return text;
}

bool isViewable(Display* display, Window window) {
  XWindowAttributes attributes{};
  // A failed query is false, as are unmapped windows and mapped ones with an unmapped ancestor.
  return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
}

Point rootPosition(Display* display, Window window) {
  int x = 0;
  int y = 0;
  Window child = 0;
  // Translating (0, 0) gives the window's origin in root coordinates; a failed call leaves 0, 0.
  XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
  return {x, y};
}

void X11Test::SetUp() {
  // Each test gets a fresh server. A failed ASSERT ends SetUp early, and TearDown copes with the
  // members still unset.
  server = std::make_unique<XvfbServer>();
  ASSERT_FALSE(server->name().empty()) << "Xvfb did not start";
  display = DisplayX11::open(server->name().c_str());
  ASSERT_NE(display, nullptr);
  windows = std::make_unique<DrawnWindowSystem>(*display);
  display->attach(*windows);
  // A plain connection, so SetUp installs no BadWindow filter.
  probe = XOpenDisplay(server->name().c_str());
  ASSERT_NE(probe, nullptr);
}

void X11Test::TearDown() {
  if (probe != nullptr) {
    XCloseDisplay(probe);
  }
  // Torn down in reverse order of creation: the window system before the display it was built on,
  // the display before the server it talks to.
  windows.reset();
  display.reset();
  server.reset();
}

LResult X11Test::procedure(WindowSystem& system, WindowHandle window, std::uint32_t message,
                           WParam wParam, LParam lParam) {
  if (message == kMessageCreate) {
    // The creation record's parameter is the X11Test that createWindow passed; stored as user
    // data, it lets later messages reach log and painter. Messages before creation find no test
    // and are not logged.
    system.setUserData(window, reinterpret_cast<const CreationRecord*>(lParam)->parameter);
  }
  auto* test = static_cast<X11Test*>(system.userData(window));
  if (test != nullptr) {
    test->log.push_back({window, message, wParam, lParam});
    // With a painter the paint is handled here and the default procedure is skipped; without one
    // it falls through.
    if (message == kMessagePaint && test->painter) {
      test->painter(system, window);
      return 0;
    }
  }
  // Closing is the program's business; the tests only watch for the request.
  if (message == kMessageClose) {
    // The close request is already in log by this point.
    return 0;
  }
  return system.defaultProcedure(window, message, wParam, lParam);
}

WindowHandle X11Test::createWindow(std::string_view title, std::uint32_t style, Point at, Size size,
                                   WindowHandle parent) {
  windows->registerClass({"test", procedure, 101, kCursorArrow, 0x191919});
  // `this` becomes the creation parameter that procedure stores as the window's user data.
  return windows->createWindow("test", title, style, at, size, parent, this);
}

bool X11Test::pumpUntil(const std::function<bool()>& condition) {
  // The deadline runs from entry. Each round dispatches every queued message before testing the
  // condition, so pumpUntil([] { return true; }) drains the queue once and returns.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (true) {
    WindowMessage message;
    while (windows->peekMessage(message)) {
      windows->getMessage(message);
      windows->dispatchMessage(message);
    }
    if (condition()) {
      return true;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      // The deadline is checked after the condition, so a condition that comes true in the last
      // round still counts.
      return false;
    }
    display->waitForEventsFor(20);
  }
}

std::vector<SeenMessage> X11Test::seen(WindowHandle window, std::uint32_t id) const {
  std::vector<SeenMessage> found;
  // Matches keep the order in which they were logged.
  for (const SeenMessage& message : log) {
    if (message.window == window && message.id == id) {
      found.push_back(message);
    }
  }
  return found;
}

Window X11Test::shownWindow(const std::string& title) {
  Window found = 0;
  // Pumping lets the program's own window get mapped while the probe searches for it by title.
  pumpUntil([&] {
    found = findWindow(probe, [&](Window w) { return windowName(probe, w) == title; });
    return found != 0 && isViewable(probe, found);
  });
  return found;
}

// Fontconfig parses its configuration once and keeps parts of it for the life of the process,
// without a reference the leak checker could follow.
extern "C" const char* __lsan_default_suppressions() {
  // One pattern per line; it matches leaks whose stack passes through the named library.
  return "leak:libfontconfig\n";
}

void sendCloseRequest(Display* display, Window window) {
  // The ICCCM form a window manager sends: a WM_PROTOCOLS client message whose first long is the
  // WM_DELETE_WINDOW atom. With an empty event mask XSendEvent delivers it to the client that
  // created the window.
  XEvent close{};
  close.xclient.type = ClientMessage;
  close.xclient.window = window;
  close.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  close.xclient.format = 32;
  close.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  close.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &close);
  // Nothing else would flush the request out of the connection's buffer.
  XFlush(display);
}
