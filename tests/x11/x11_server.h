#pragma once

#include <X11/Xlib.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/window_system.h"
#include "platform/windowing/drawn_window_system.h"
#include "platform/x11/x11_display.h"
#include "wait_until.h"

// Xlib's None (the empty resource) and Bool macros collide with names inside GoogleTest, so the
// tests include every X header before this point and write 0 for None.
#undef None
#undef Bool
#include <gtest/gtest.h>

// A private Xvfb of 1920 x 1080 at 24 bits on a display number the server picks itself.
class XvfbServer {
 public:
  XvfbServer();
  ~XvfbServer();
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  // ":N", or empty when the server did not start.
  const std::string& name() const { return name_; }
  // Stops the server (SIGSTOP), lets it go on (SIGCONT) or ends it as a crash would (SIGKILL).
  void signal(int number) const;

 private:
  pid_t pid_ = -1;
  std::string name_;
};

// Starts a helper program (found on PATH) with the given arguments; ended and reaped on
// destruction.
class ChildProcess {
 public:
  explicit ChildProcess(const std::vector<std::string>& arguments);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
};

// A connection of the test's own for looking at the screen and faking the user's input. A window
// that vanishes between two of its requests (a menu closing, a tray icon leaving) is no failure
// and must not end the test process through Xlib's default handler, which would leave the
// program under test running; every other error still goes there.
Display* openProbe(const std::string& displayName);

// Whether `program` can be found on PATH.
bool onPath(const std::string& program);

// The first window under the root (depth first) that `match` accepts; 0 when none does.
Window findWindow(Display* display, const std::function<bool(Window)>& match);
// The window's WM_NAME; empty when it has none.
std::string windowName(Display* display, Window window);
bool isViewable(Display* display, Window window);
// The window's top-left corner in root coordinates.
Point rootPosition(Display* display, Window window);
// Asks the window to close, as its close box does through a window manager.
void sendCloseRequest(Display* display, Window window);

struct SeenMessage {
  WindowHandle window;
  std::uint32_t id;
  WParam wParam;
  LParam lParam;
};

// A window system over a real X display, with one window class whose windows record every
// message and paint with `painter`, and a second connection of the test's own for looking at
// the screen and for faking the user's input.
class X11Test : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Registers the class on first use and creates a window of it.
  WindowHandle createWindow(std::string_view title, std::uint32_t style, Point at, Size size,
                            WindowHandle parent = kNoWindow);
  // Handles messages until `condition` holds; false when it did not within the deadline.
  bool pumpUntil(const std::function<bool()>& condition);
  // The messages with identifier `id` seen by `window`.
  std::vector<SeenMessage> seen(WindowHandle window, std::uint32_t id) const;
  // The X window whose WM_NAME is `title`, once it is on screen (0 if it never is).
  Window shownWindow(const std::string& title);

  std::unique_ptr<XvfbServer> server;
  std::unique_ptr<DisplayX11> display;
  std::unique_ptr<DrawnWindowSystem> windows;
  Display* probe = nullptr;
  std::vector<SeenMessage> log;
  std::function<void(WindowSystem&, WindowHandle)> painter;

 private:
  static LResult procedure(WindowSystem& system, WindowHandle window, std::uint32_t message,
                           WParam wParam, LParam lParam);
};
