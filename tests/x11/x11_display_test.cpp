/*
 * Runs the X11 display back end against a live X server: a failed connection, painting read back
 * from the screen, window geometry and hints, font matching, pointer and key input turned into
 * window messages, window-manager state changes, input held back while another toolkit's dialog
 * runs, and watched descriptors. Most tests create a captioned top-level window through the
 * fixture's window system, show it and find its X window with shownWindow. They then drive the
 * server through the separate probe connection with XTest and property writes. Results are checked
 * either on the server or in the messages the window system recorded, which pumpUntil waits for.
 */
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <unistd.h>

#include <cmath>

#include "platform/window_messages.h"
#include "platform/x11/x11_fonts.h"
#include "x11_server.h"

namespace {

// The caption style every top-level window here uses; with it the outer rectangle at {740, 302}
// sized {440, 475} yields a 434 by 446 client area at screen (743, 328).
constexpr std::uint32_t kCaptionStyle = kStyleCaption | kStyleSystemMenu | kStyleMinimizeBox;
constexpr const char* kFace = "ＭＳ Ｐゴシック";

// The screen's pixel value of a colour given as 0xRRGGBB, as XGetPixel returns it on Xvfb's
// 24-bit true-colour screen.
constexpr unsigned long kRed = 0xFF0000;
// The background left wherever nothing was painted; it is also the colour of the icon's corner
// pixel.
constexpr unsigned long kPanel = 0x191919;
// Canvas colours keep red in the low byte, so the fill 0x000096 reads back as 0x960000, just as
// 0x0000FF reads back as kRed.
constexpr unsigned long kButtonBody = 0x960000;
constexpr unsigned long kBlack = 0x000000;

// Sums the three 8-bit channels, giving 0 to 765; white 0xFFFFFF gives 765, and the text check
// counts anything above 600 as a bright glyph pixel.
unsigned long brightness(unsigned long pixel) {
  return ((pixel >> 16) & 0xFF) + ((pixel >> 8) & 0xFF) + (pixel & 0xFF);
}

TEST(DisplayX11, WithoutAServerReportsAndGivesNoDisplay) {
  ::testing::internal::CaptureStderr();
  // The name points at no reachable server, so open must fail, report once on stderr and return
  // null.
  const auto display = DisplayX11::open("/nonexistent:9");
  const std::string told = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(display, nullptr);
  EXPECT_EQ(told, "x11: cannot open display\n");
}

using SurfaceX11Test = X11Test;

TEST_F(SurfaceX11Test, PaintedRectanglesAndTextReachTheScreen) {
  int textWidth = 0;
  painter = [&](WindowSystem& system, WindowHandle window) {
    Canvas& canvas = system.beginPaint(window);
    // Right and bottom are exclusive, so red covers x 10 to 109 and y 10 to 59.
    canvas.fillRect({10, 10, 110, 60}, 0x0000FF);
    canvas.roundRect({20, 100, 120, 120}, {9, 9}, 0x000096, 0x000000);
    const TextFont font{kFace, 16};
    textWidth = canvas.textWidth(font, "Veltrad 表示");
    canvas.drawText({20, 140}, font, "Veltrad 表示", 0xFFFFFF, 0x000096);
    system.endPaint(window);
  };
  const WindowHandle window = createWindow("Veltrad", kCaptionStyle, {740, 302}, {440, 475});
  windows->showWindow(window, kShowShow);
  const Window shown = shownWindow("Veltrad");
  ASSERT_NE(shown, 0u);
  ASSERT_TRUE(pumpUntil([&] { return !seen(window, kMessagePaint).empty(); }));
  XSync(display->connection(), False);

  // 434 by 446 is the whole client area with its origin at the client's top-left, so canvas
  // coordinates are pixel positions in the image.
  XImage* image = XGetImage(probe, shown, 0, 0, 434, 446, AllPlanes, ZPixmap);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(XGetPixel(image, 10, 10), kRed);
  EXPECT_EQ(XGetPixel(image, 109, 59), kRed);
  EXPECT_EQ(XGetPixel(image, 110, 60), kPanel);  // right and bottom are exclusive
  EXPECT_EQ(XGetPixel(image, 70, 110), kButtonBody);
  EXPECT_EQ(XGetPixel(image, 70, 100), kBlack);   // outline, top edge
  EXPECT_EQ(XGetPixel(image, 70, 119), kBlack);   // outline, bottom edge
  EXPECT_EQ(XGetPixel(image, 20, 100), kPanel);   // cut off by the rounded corner
  EXPECT_EQ(XGetPixel(image, 120, 110), kPanel);  // just right of the rectangle

  // The text cells are opaque: only text and cell colours inside, nothing touched outside.
  int bright = 0;
  // Scans the 16-pixel-high row of text cells from its left edge to the measured width.
  for (int y = 140; y < 156; ++y) {
    for (int x = 20; x < 20 + textWidth; ++x) {
      const unsigned long pixel = XGetPixel(image, x, y);
      bright += brightness(pixel) > 600;
      // White over RGB (150, 0, 0), smoothed: green and blue rise together, red stays high.
      EXPECT_EQ((pixel >> 8) & 0xFF, pixel & 0xFF) << x << "," << y;
      EXPECT_GE(pixel >> 16, 150u) << x << "," << y;
    }
  }
  // More than 30 near-white pixels show that glyphs were drawn, not just the cell background.
  EXPECT_GT(bright, 30);
  // Just above, just below and just right of the cells, the panel must be untouched.
  EXPECT_EQ(XGetPixel(image, 20, 139), kPanel);
  EXPECT_EQ(XGetPixel(image, 20, 156), kPanel);
  EXPECT_EQ(XGetPixel(image, 20 + textWidth, 148), kPanel);
  XDestroyImage(image);
}

// A repaint that the server answered with an event would wake the loop for a pass of its own.
TEST_F(SurfaceX11Test, RepaintsSendNoEventsBack) {
  const WindowHandle window = createWindow("Veltrad", kCaptionStyle, {740, 302}, {440, 475});
  windows->showWindow(window, kShowShow);
  ASSERT_TRUE(pumpUntil([&] { return !seen(window, kMessagePaint).empty(); }));
  XSync(display->connection(), False);
  // Drains what the first showing produced, so the queue starts empty before the repaints.
  display->pollEvents();

  for (int i = 0; i < 10; ++i) {
    windows->invalidate(window, false);
    windows->update(window);
  }
  XSync(display->connection(), False);
  // QueuedAlready counts only events already read in after the XSync round trip, so zero means the
  // ten repaints produced none.
  EXPECT_EQ(XEventsQueued(display->connection(), QueuedAlready), 0);
}

TEST_F(SurfaceX11Test, MainWindowIsItsClientAreaWithFixedSizeNamesAndIcon) {
  const WindowHandle window = createWindow("Veltrad", kCaptionStyle, {740, 302}, {440, 475});
  windows->showWindow(window, kShowShow);
  const Window shown = shownWindow("Veltrad");
  ASSERT_NE(shown, 0u);

  XWindowAttributes attributes{};
  XGetWindowAttributes(probe, shown, &attributes);
  EXPECT_EQ(attributes.width, 434);
  EXPECT_EQ(attributes.height, 446);
  // The client origin sits 3 pixels right of and 26 below the outer position {740, 302}.
  EXPECT_EQ(rootPosition(probe, shown), (Point{743, 328}));

  XSizeHints hints{};
  long supplied = 0;
  ASSERT_TRUE(XGetWMNormalHints(probe, shown, &hints, &supplied));
  // Equal minimum and maximum sizes keep a window manager from resizing the window.
  EXPECT_EQ(hints.min_width, 434);
  EXPECT_EQ(hints.max_width, 434);
  EXPECT_EQ(hints.min_height, 446);
  EXPECT_EQ(hints.max_height, 446);

  XClassHint classHint{};
  ASSERT_TRUE(XGetClassHint(probe, shown, &classHint));
  EXPECT_STREQ(classHint.res_name, "veltrad");
  EXPECT_STREQ(classHint.res_class, "Veltrad");
  XFree(classHint.res_name);
  XFree(classHint.res_class);

  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  ASSERT_EQ(XGetWindowProperty(probe, shown, XInternAtom(probe, "_NET_WM_ICON", False), 0, 4096,
                               False, XA_CARDINAL, &type, &format, &count, &after, &data),
            Success);
  ASSERT_NE(data, nullptr);
  const auto* icon = reinterpret_cast<const unsigned long*>(data);
  // _NET_WM_ICON holds width, height and then width times height ARGB pixels, so a 16 by 16 icon
  // needs at least 258 items.
  ASSERT_GE(count, 2 + 16 * 16u);
  EXPECT_EQ(icon[0], 16u);
  EXPECT_EQ(icon[1], 16u);
  // Xlib hands 32-bit items back in longs, sign-extended.
  EXPECT_EQ(icon[2] & 0xFFFFFFFFu, 0xFF191919u);  // the dark panel colour in the corner
  XFree(data);

  // Where the window system thinks the client area is, the X window is.
  EXPECT_EQ(windows->screenToClient(window, {743, 328}), (Point{0, 0}));
}

TEST_F(SurfaceX11Test, TextWidthGrowsWithTheTextAndTheFaceIsIpaPGothic) {
  FontsX11& fonts = display->fonts();
  const TextFont font{kFace, 16};
  // Widths are only compared, never pinned, so the test holds whatever metrics the matched font
  // has; the empty string must measure exactly zero.
  const int one = fonts.textWidth(font, "A");
  EXPECT_GT(one, 0);
  EXPECT_GT(fonts.textWidth(font, "AA"), one);
  EXPECT_GT(fonts.textWidth(font, "表示"), fonts.textWidth(font, "表"));
  EXPECT_EQ(fonts.textWidth(font, ""), 0);

  // Both the kFace name and the ASCII name, at each height, must resolve to the same installed
  // family.
  for (const char* face : {kFace, "MS PGothic"}) {
    for (const int height : {16, 17, 30, 80}) {
      XftFont* opened = fonts.open({face, height}).font;
      ASSERT_NE(opened, nullptr);
      FcChar8* family = nullptr;
      ASSERT_EQ(FcPatternGetString(opened->pattern, FC_FAMILY, 0, &family), FcResultMatch);
      EXPECT_STREQ(reinterpret_cast<const char*>(family), "IPAPGothic") << face;
    }
  }
}

using InputX11Test = X11Test;

TEST_F(InputX11Test, PointerEventsReachTheWindowUnderThePointerInClientCoordinates) {
  const WindowHandle top = createWindow("Veltrad", kCaptionStyle, {740, 302}, {440, 475});
  const WindowHandle child =
      createWindow("child", kStyleChild | kStyleVisible, {50, 60}, {100, 20}, top);
  windows->showWindow(top, kShowShow);
  ASSERT_NE(shownWindow("Veltrad"), 0u);

  // Client area at (743, 328); the child's (10, 5) is the screen's (803, 393).
  XTestFakeMotionEvent(probe, 0, 803, 393, 0);
  // The press and release happen over the child, so they must reach the child and not the top
  // window.
  XTestFakeButtonEvent(probe, 1, True, 0);
  XTestFakeButtonEvent(probe, 1, False, 0);
  // (763, 348) is the top window's client point (20, 20), which lies outside the child starting at
  // (50, 60).
  XTestFakeMotionEvent(probe, 0, 763, 348, 0);
  XTestFakeButtonEvent(probe, 3, True, 0);
  XTestFakeButtonEvent(probe, 3, False, 0);
  XFlush(probe);
  // The right button's release is the last event sent, so waiting for it covers every earlier
  // event.
  ASSERT_TRUE(pumpUntil([&] { return !seen(top, kMessageRightButtonUp).empty(); }));

  const auto down = seen(child, kMessageLeftButtonDown);
  const auto up = seen(child, kMessageLeftButtonUp);
  ASSERT_EQ(down.size(), 1u);
  ASSERT_EQ(up.size(), 1u);
  EXPECT_EQ(down[0].lParam, packWords(10, 5));
  // The down message carries the left-button flag; the up message reports no buttons held, because
  // the button has been released.
  EXPECT_EQ(down[0].wParam, kMouseKeyLeft);
  EXPECT_EQ(up[0].wParam, 0u);
  EXPECT_FALSE(seen(child, kMessageMouseMove).empty());
  const auto right = seen(top, kMessageRightButtonDown);
  ASSERT_EQ(right.size(), 1u);
  EXPECT_EQ(right[0].lParam, packWords(20, 20));
  // The cursor position follows the last faked motion, in screen coordinates.
  EXPECT_EQ(windows->cursorPosition(), (Point{763, 348}));
}

TEST_F(InputX11Test, KeysArriveAsVirtualKeysAtTheTopLevelWindow) {
  const WindowHandle top = createWindow("Veltrad", kCaptionStyle, {740, 302}, {440, 475});
  windows->showWindow(top, kShowShow);
  const Window shown = shownWindow("Veltrad");
  ASSERT_NE(shown, 0u);
  // Key events go to the focused window, so focus is set explicitly rather than left to a window
  // manager.
  XSetInputFocus(probe, shown, RevertToParent, CurrentTime);

  // Letters and digits map to their upper-case ASCII codes, Return and Escape to 0x0D and 0x1B,
  // and the four arrows to 0x25 through 0x28.
  const struct {
    KeySym symbol;
    std::uint32_t virtualKey;
  } keys[] = {{XK_Return, 0x0D}, {XK_Escape, 0x1B}, {XK_w, 'W'},      {XK_7, '7'},
              {XK_Left, 0x25},   {XK_Up, 0x26},     {XK_Right, 0x27}, {XK_Down, 0x28}};
  for (const auto& key : keys) {
    const KeyCode code = XKeysymToKeycode(probe, key.symbol);
    ASSERT_NE(code, 0) << key.symbol;
    XTestFakeKeyEvent(probe, code, True, 0);
    XTestFakeKeyEvent(probe, code, False, 0);
  }
  XFlush(probe);
  // Waiting for one key-up per entry ensures every key-down has arrived; the key-downs must then
  // come in table order.
  ASSERT_TRUE(pumpUntil([&] { return seen(top, kMessageKeyUp).size() == std::size(keys); }));
  const auto pressed = seen(top, kMessageKeyDown);
  ASSERT_EQ(pressed.size(), std::size(keys));
  for (std::size_t index = 0; index < std::size(keys); ++index) {
    EXPECT_EQ(pressed[index].wParam, keys[index].virtualKey) << index;
  }
}

TEST_F(InputX11Test, CloseBoxAndWindowManagerStatesBecomeMessages) {
  const WindowHandle top = createWindow("Veltrad", kCaptionStyle, {740, 302}, {440, 475});
  windows->showWindow(top, kShowShow);
  const Window shown = shownWindow("Veltrad");
  ASSERT_NE(shown, 0u);

  sendCloseRequest(probe, shown);
  ASSERT_TRUE(pumpUntil([&] { return !seen(top, kMessageClose).empty(); }));

  // What a window manager writes when the user minimises and restores the window.
  const Atom state = XInternAtom(probe, "WM_STATE", False);
  std::size_t expected = 1;  // the first showing's
  // ICCCM WM_STATE values: 3 is iconic and 1 is normal; each write must add exactly one size
  // message.
  for (const long value : {3L, 1L}) {
    long data[2] = {value, 0};
    XChangeProperty(probe, shown, state, state, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(data), 2);
    XFlush(probe);
    ++expected;
    ASSERT_TRUE(pumpUntil([&] { return seen(top, kMessageSize).size() == expected; })) << value;
  }
  const auto sizes = seen(top, kMessageSize);
  EXPECT_EQ(sizes[1].wParam, kSizeMinimized);
  EXPECT_EQ(sizes[2].wParam, kSizeRestored);
  // Restoring reports the 434 by 446 client size, packed as width then height.
  EXPECT_EQ(sizes[2].lParam, packWords(434, 446));
}

TEST_F(InputX11Test, WhileAnotherToolkitsDialogRunsTheWindowRepaintsButTakesNoInput) {
  const WindowHandle top = createWindow("Veltrad", kCaptionStyle, {740, 302}, {440, 475});
  windows->showWindow(top, kShowShow);
  const Window shown = shownWindow("Veltrad");
  ASSERT_NE(shown, 0u);
  // Settles the messages pending from the showing before the paint count is taken.
  pumpUntil([] { return true; });
  const std::size_t paintsBefore = seen(top, kMessagePaint).size();

  // What a user does on the panel while a file dialog is open: clicks and a close request;
  // the server meanwhile asks for a repaint.
  XTestFakeMotionEvent(probe, 0, 763, 348, 0);
  XTestFakeButtonEvent(probe, 1, True, 0);
  XTestFakeButtonEvent(probe, 1, False, 0);
  sendCloseRequest(probe, shown);
  // With zero width and height the whole window is cleared, and exposures True makes the server
  // send an Expose for it.
  XClearArea(probe, shown, 0, 0, 0, 0, True);
  XSync(probe, False);
  // This loop mirrors what runs while the dialog is up: it must still yield the paint but drop the
  // click and the close request.
  ASSERT_TRUE(waitUntil([&] {
    display->pollEventsWithoutInput();
    WindowMessage message;
    while (windows->peekMessage(message) && windows->getMessage(message)) {
      windows->dispatchMessage(message);
    }
    return seen(top, kMessagePaint).size() > paintsBefore;
  }));
  EXPECT_TRUE(seen(top, kMessageLeftButtonDown).empty());
  EXPECT_TRUE(seen(top, kMessageClose).empty());

  // Once the dialog has closed, input counts again.
  XTestFakeButtonEvent(probe, 1, True, 0);
  XTestFakeButtonEvent(probe, 1, False, 0);
  XFlush(probe);
  EXPECT_TRUE(pumpUntil([&] { return !seen(top, kMessageLeftButtonDown).empty(); }));
}

TEST_F(InputX11Test, AWatchedDescriptorEndsTheWaitAndIsServed) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  int served = 0;
  display->watchDescriptor(ends[0], [&] {
    char byte = 0;
    served += static_cast<int>(::read(ends[0], &byte, 1));
  });
  // With nothing written, the short wait times out and returns false.
  EXPECT_FALSE(display->waitForEventsFor(50));
  ASSERT_EQ(::write(ends[1], "x", 1), 1);
  // One byte makes the read end readable, which ends the wait and runs the callback, and the
  // callback consumes that byte.
  EXPECT_TRUE(display->waitForEventsFor(10000));
  EXPECT_EQ(served, 1);
  display->unwatchDescriptor(ends[0]);
  ASSERT_EQ(::write(ends[1], "x", 1), 1);
  // After unwatching, the readable descriptor no longer runs the callback, so served stays at 1.
  display->pollEvents();
  EXPECT_EQ(served, 1);
  ::close(ends[0]);
  ::close(ends[1]);
}

}  // namespace
