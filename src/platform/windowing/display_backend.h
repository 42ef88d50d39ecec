#pragma once

#include <memory>
#include <span>
#include <string_view>

#include "platform/canvas.h"
#include "platform/geometry.h"
#include "platform/wake_signal.h"
#include "platform/window_system.h"

// Where and for whom one drawing operation lands on a surface. The window system has already
// translated the operation's coordinates into the surface's space (the top-level window's client
// area, in pixels); the surface must not touch a pixel outside `clip`.
struct DrawTarget {
  WindowHandle window = kNoWindow;  // the window that is painting
  Point origin;                     // where that window's client point (0, 0) lies on the surface
  Rect clip;                        // the window's visible area, in surface coordinates
};

// How a display shows one top-level window: the pixels of its client area and whether it is on
// screen. Destroying the surface takes the window off the display.
class DisplaySurface {
 public:
  virtual ~DisplaySurface() = default;

  // The window was shown or hidden by the program.
  virtual void setVisible(bool visible) = 0;
  // The program moved or resized the window; `frame` is its outer rectangle in screen coordinates
  // and `client` its client area in the same coordinates.
  virtual void setFrame(const Rect& frame, const Rect& client) = 0;

  // The drawing operations of Canvas, in surface coordinates and clipped to `target.clip`.
  virtual void fillRect(const DrawTarget& target, const Rect& rect, Color color) = 0;
  virtual void fillRects(const DrawTarget& target, std::span<const Rect> rects, Color color) {
    for (const Rect& rect : rects) {
      fillRect(target, rect, color);
    }
  }
  virtual void roundRect(const DrawTarget& target, const Rect& rect, Size corner, Color fill,
                         Color outline) = 0;
  virtual void drawText(const DrawTarget& target, Point origin, const TextFont& font,
                        std::string_view text, Color textColor, Color background) = 0;
  virtual int textWidth(const TextFont& font, std::string_view text) = 0;
  // A paint has ended: what was drawn inside `area` (surface coordinates) may go to the screen.
  virtual void present(const Rect& area) = 0;
};

// What a top-level window looks like when it is created, for the display to make its surface.
struct SurfaceSetup {
  std::string_view title;  // UTF-8
  int icon = 0;            // the class icon's resource number; 0 for none
  int cursor = 0;          // the class cursor identifier
  Color background = 0;    // the class background colour
  Rect frame;              // outer rectangle, screen coordinates
  Rect client;             // client area, screen coordinates
};

// The display under the window system (an X server, or the fake for tests). It shows top-level
// windows through their surfaces and feeds input back through the input calls of
// DrawnWindowSystem, only from inside pollEvents or waitForEvents.
class DisplayBackend {
 public:
  virtual ~DisplayBackend() = default;

  // The primary screen in pixels.
  virtual Size screenSize() = 0;
  // Makes the surface of a new top-level window; it starts hidden.
  virtual std::unique_ptr<DisplaySurface> createSurface(WindowHandle window,
                                                        const SurfaceSetup& setup) = 0;
  // Delivers the input gathered so far; never blocks.
  virtual void pollEvents() = 0;
  // Blocks until there is input, then delivers it.
  virtual void waitForEvents() = 0;
  // Blocks until there is input, the wake signal is raised or `milliseconds` have passed; then
  // delivers the input there is: true when some came.
  virtual bool waitForEventsFor(int milliseconds) = 0;
  // The signal that ends waitForEventsFor early; raised from any thread.
  virtual WakeSignal& wakeSignal() = 0;
  // Whether the display takes what is sent to it, asked without waiting. While it does not (a
  // stopped or frozen X server), painting waits and the windows keep what they must paint, so
  // that no pass blocks on the display; they catch up once it keeps up again.
  virtual bool keepsUp() = 0;
};
