/*
 * Sets up the harness the UI tests run on: a recording display, the drawn window system that
 * paints onto it, and a spy placed in front of that system. Widgets are handed the spy, so their
 * class registrations, window creations and default-procedure messages are written down while
 * every call still reaches the drawn system. Tests send input and invalidations to the drawn
 * system directly, then call pump to dispatch what is queued, and finally read the display's
 * drawing operations for each window.
 */
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/fake/fake_display.h"
#include "platform/window_messages.h"
#include "platform/windowing/drawn_window_system.h"

// Passes every call on to the real window system and records the ones whose effect the real
// system does not show: the classes asked for, the windows asked for and the messages handed to
// the default procedure.
class SpyWindowSystem final : public WindowSystem {
 public:
  // One registerClass call, with the name copied into its own string; the defaulted equality lets
  // a test compare a whole expected record in one EXPECT_EQ.
  struct ClassAsked {
    std::string name;
    WindowProcedure procedure;
    int icon;
    int cursor;
    Color background;
    friend bool operator==(const ClassAsked&, const ClassAsked&) = default;
  };
  // One createWindow call with every argument except the creation parameter, so a record compares
  // equal whatever pointer was passed along.
  struct WindowAsked {
    std::string className;
    std::string title;
    std::uint32_t style;
    Point position;
    Size size;
    WindowHandle parent;
    friend bool operator==(const WindowAsked&, const WindowAsked&) = default;
  };

  // Holds only a reference, so the wrapped system must outlive the spy; UiTest ensures this by
  // declaring it first.
  explicit SpyWindowSystem(WindowSystem& real) : real_(real) {}

  // Filled in call order and never cleared, so tests read the newest request with back().
  std::vector<ClassAsked> classes;
  std::vector<WindowAsked> windows;
  // Only the message number of each default-procedure call is kept.
  std::vector<std::uint32_t> defaults;

  // The request is recorded before forwarding, so it is kept even when the real system's call
  // returns false.
  bool registerClass(const WindowClass& c) override {
    classes.push_back({std::string(c.name), c.procedure, c.icon, c.cursor, c.background});
    return real_.registerClass(c);
  }
  WindowHandle createWindow(std::string_view className, std::string_view title, std::uint32_t style,
                            Point position, Size size, WindowHandle parent,
                            void* creationParameter) override {
    windows.push_back({std::string(className), std::string(title), style, position, size, parent});
    return real_.createWindow(className, title, style, position, size, parent, creationParameter);
  }
  LResult defaultProcedure(WindowHandle window, std::uint32_t message, WParam wParam,
                           LParam lParam) override {
    defaults.push_back(message);
    return real_.defaultProcedure(window, message, wParam, lParam);
  }

  void destroyWindow(WindowHandle w) override { real_.destroyWindow(w); }
  bool showWindow(WindowHandle w, int c) override { return real_.showWindow(w, c); }
  void setWindowPosition(WindowHandle w, Point p, Size s, std::uint32_t f) override {
    real_.setWindowPosition(w, p, s, f);
  }
  Rect windowRect(WindowHandle w) override { return real_.windowRect(w); }
  Rect clientRect(WindowHandle w) override { return real_.clientRect(w); }
  Point screenToClient(WindowHandle w, Point p) override { return real_.screenToClient(w, p); }
  void invalidate(WindowHandle w, bool e) override { real_.invalidate(w, e); }
  void update(WindowHandle w) override { real_.update(w); }
  Canvas& beginPaint(WindowHandle w) override { return real_.beginPaint(w); }
  void endPaint(WindowHandle w) override { real_.endPaint(w); }
  void postMessage(WindowHandle w, std::uint32_t m, WParam wp, LParam lp) override {
    real_.postMessage(w, m, wp, lp);
  }
  bool peekMessage(WindowMessage& m) override { return real_.peekMessage(m); }
  bool getMessage(WindowMessage& m) override { return real_.getMessage(m); }
  bool waitMessageFor(int ms) override { return real_.waitMessageFor(ms); }
  WakeSignal& wakeSignal() override { return real_.wakeSignal(); }
  LResult dispatchMessage(const WindowMessage& m) override { return real_.dispatchMessage(m); }
  LResult sendMessage(WindowHandle w, std::uint32_t m, WParam wp, LParam lp) override {
    return real_.sendMessage(w, m, wp, lp);
  }
  void postQuit(int code) override { real_.postQuit(code); }
  WindowHandle setCapture(WindowHandle w) override { return real_.setCapture(w); }
  void releaseCapture() override { real_.releaseCapture(); }
  Point cursorPosition() override { return real_.cursorPosition(); }
  bool isKeyDown(std::uint32_t key) override { return real_.isKeyDown(key); }
  Size screenSize() override { return real_.screenSize(); }
  void setUserData(WindowHandle w, void* data) override { real_.setUserData(w, data); }
  void* userData(WindowHandle w) override { return real_.userData(w); }

 private:
  WindowSystem& real_;
};

// The drawn window system on a recording display; the toolkit talks to it through the spy.
class UiTest : public ::testing::Test {
 protected:
  // Runs the program's loop (peek, get, dispatch) until nothing waits; false when it met the
  // quit message, whose exit code is then in `quitCode`.
  bool pump() {
    WindowMessage message;
    // Returns false as soon as getMessage takes the quit message, leaving any later messages
    // queued; otherwise the loop stops only when peekMessage reports nothing waiting.
    while (memory.peekMessage(message)) {
      if (!memory.getMessage(message)) {
        quitCode = static_cast<int>(message.wParam);
        return false;
      }
      memory.dispatchMessage(message);
    }
    return true;
  }

  // The drawn system paints onto display and the spy forwards to the drawn system; members are
  // constructed in this order and destroyed in reverse.
  DisplayFake display;
  DrawnWindowSystem memory{display};
  SpyWindowSystem spy{memory};
  // Stays -1 until pump meets a quit message.
  int quitCode = -1;
};
