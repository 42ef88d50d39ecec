#pragma once

#include <X11/Xlib.h>

#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/posix/posix_wake_signal.h"
#include "platform/windowing/display_backend.h"
#include "platform/windowing/drawn_window_system.h"
#include "platform/x11/x11_fonts.h"
#include "platform/x11/x11_server_watch.h"

// Something of ours that owns X windows and handles their events: a surface, the tray icon, a
// menu or a message box.
class EventTargetX11 {
 public:
  virtual void handleEvent(const XEvent& event) = 0;

 protected:
  ~EventTargetX11() = default;
};

// The X server under the drawn window system: one connection, the screen, the fonts, and
// the event loop that hands each X event to the object that owns its window. Input reaches the
// window system through its input calls, only from inside pollEvents, waitForEvents or a modal
// loop.
class DisplayX11 final : public DisplayBackend {
 public:
  // Connects to the X server `name` names (null: the DISPLAY variable's). Without one, reports
  // "x11: cannot open display" and returns null; the program then ends with exit code 1.
  static std::unique_ptr<DisplayX11> open(const char* name = nullptr);
  ~DisplayX11() override;
  DisplayX11(const DisplayX11&) = delete;
  DisplayX11& operator=(const DisplayX11&) = delete;

  // The window system to feed. It takes the display in its constructor, so it is attached
  // afterwards; until then input is dropped.
  void attach(DrawnWindowSystem& windows) { windows_ = &windows; }
  DrawnWindowSystem* windows() const { return windows_; }

  Display* connection() const { return display_; }
  int screen() const { return screen_; }
  Window root() const { return root_; }
  Atom atom(const char* name);
  // Sends a 32-bit client message of `type` about `window`, with up to five data words, to
  // `destination` for the clients that selected `eventMask` there (NoEventMask: its owner).
  void sendClientMessage(Window destination, Window window, const char* type,
                         std::initializer_list<long> data, long eventMask);
  // The pixel value of a colour (0x00BBGGRR) in the screen's default visual.
  unsigned long pixelOf(Color color) const;
  FontsX11& fonts() { return *fonts_; }

  // The X window that shows a top-level window of the window system; None when it has none.
  // Surfaces tell it with setNativeWindow (None when they go).
  Window nativeWindowOf(WindowHandle window) const;
  void setNativeWindow(WindowHandle window, Window xWindow);

  // Events of `window` go to `target` until unwatch.
  void watch(Window window, EventTargetX11& target);
  void unwatch(Window window);
  // Whether events of `window` go to one of ours: the window is the program's own.
  bool watches(Window window) const { return targets_.contains(window); }
  // The root window's property changes also go to `target` until unwatchRootProperties; the
  // root's other events go to whoever watches the root.
  void watchRootProperties(EventTargetX11& target) { rootPropertyTarget_ = &target; }
  void unwatchRootProperties() { rootPropertyTarget_ = nullptr; }
  // Handles events until `finished` says so, or until the program must end (the window system's
  // modal work says so). Meanwhile only `target` receives user input (keys, pointer, close
  // requests); the other windows still repaint, the tray still docks and the program's own passes
  // run as often as they ask.
  void runModal(EventTargetX11& target, const std::function<bool()>& finished);
  // Delivers what pollEvents delivers and serves the watched descriptors, without waiting, but
  // drops all user input: for while a dialog of another toolkit runs over our windows, which
  // keep repainting and take no clicks.
  void pollEventsWithoutInput();

  // Calls `onReadable` from inside a wait for events whenever `descriptor` can be read, and ends
  // the wait for it: a source of requests from outside the X server.
  void watchDescriptor(int descriptor, std::function<void()> onReadable);
  void unwatchDescriptor(int descriptor);

  Size screenSize() override;
  std::unique_ptr<DisplaySurface> createSurface(WindowHandle window,
                                                const SurfaceSetup& setup) override;
  void pollEvents() override;
  void waitForEvents() override;
  // Also false when none came in time or the wake signal ended the wait. Negative
  // `milliseconds`: no time limit.
  bool waitForEventsFor(int milliseconds) override;
  WakeSignal& wakeSignal() override { return wake_; }
  bool keepsUp() override { return serverWatch_.keepsUp(); }
  // The same watch, for the XTest input on this connection.
  ServerWatchX11& serverWatch() { return serverWatch_; }

 private:
  explicit DisplayX11(Display* display);
  void dispatch(const XEvent& event);
  int queuedEvents();
  // Delivers the events there are, without waiting; how many.
  int deliverEvents();

  Display* display_;
  int screen_;
  Window root_;
  std::unique_ptr<FontsX11> fonts_;
  DrawnWindowSystem* windows_ = nullptr;
  std::map<std::string, Atom> atoms_;
  std::map<Window, EventTargetX11*> targets_;
  EventTargetX11* modal_ = nullptr;
  EventTargetX11* rootPropertyTarget_ = nullptr;
  bool inputBlocked_ = false;
  std::map<int, std::function<void()>> descriptors_;
  std::map<WindowHandle, Window> nativeWindows_;
  WakeSignalPosix wake_;
  ServerWatchX11 serverWatch_;
};
