/*
 * Drives DrawnWindowSystem over a DisplayFake through its public calls. It checks the messages
 * each window procedure receives and the draw operations the display records. Both registered
 * classes use recordingProcedure, which binds the Recorder given at creation as the window's user
 * data and logs every message, so messagesOf and windowsThatGot read the delivery order from one
 * shared log. Input is fed as screen points and keys, then taken with peekMessage, getMessage,
 * takeOnly or drain. Geometry in the default top-level window follows from its client origin at
 * screen (103, 126).
 */
#include "platform/windowing/drawn_window_system.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/fake/fake_display.h"
#include "platform/virtual_keys.h"
#include "platform/window_messages.h"

namespace {

// Distinct class backgrounds let a test tell which class produced an erase fill.
constexpr Color kTopBackground = 0x191919;
constexpr Color kChildBackground = 0x4A4A4A;
// Style flags that give a top-level window its caption frame.
constexpr std::uint32_t kCaptionStyle = kStyleCaption | kStyleSystemMenu | kStyleMinimizeBox;
// Children are shown at creation unless a test passes kStyleChild alone.
constexpr std::uint32_t kChildStyle = kStyleChild | kStyleVisible;
// Two ids in the user range, for tests that post their own messages.
constexpr std::uint32_t kMessageA = kMessageUser + 1;
constexpr std::uint32_t kMessageB = kMessageUser + 2;

// One message as the procedure received it.
struct Seen {
  WindowHandle window;
  std::uint32_t id;
  WParam wParam;
  LParam lParam;
};

// Stands in for the toolkit: binds itself to each window during the creation message, records
// every message, and lets a test answer some of them itself.
struct Recorder {
  // Every message that reached a bound window, in delivery order. Tests clear it between phases.
  std::vector<Seen> log;
  std::function<bool(WindowSystem&, WindowHandle, std::uint32_t)> handle;  // true: handled
};

// The procedure for both test classes. It logs each message, then defers to the default procedure
// unless the test's handler claims the message.
LResult recordingProcedure(WindowSystem& system, WindowHandle window, std::uint32_t message,
                           WParam wParam, LParam lParam) {
  // The creation lParam points at a CreationRecord whose parameter is the pointer passed to
  // createWindow, here the Recorder. Binding it now lets this message and every later one be
  // logged.
  if (message == kMessageCreate) {
    system.setUserData(window, reinterpret_cast<const CreationRecord*>(lParam)->parameter);
  }
  auto* recorder = static_cast<Recorder*>(system.userData(window));
  // A window without a bound Recorder gets default handling and is not logged.
  if (recorder == nullptr) {
    return system.defaultProcedure(window, message, wParam, lParam);
  }
  recorder->log.push_back({window, message, wParam, lParam});
  // A claimed message returns 0 and skips the default procedure; this is how tests take over
  // painting.
  if (recorder->handle && recorder->handle(system, window, message)) {
    return 0;
  }
  return system.defaultProcedure(window, message, wParam, lParam);
}

class WindowSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Icon 101 on the top class shows up on the display surface; the child class registers none.
    system.registerClass({"top", recordingProcedure, 101, kCursorArrow, kTopBackground});
    system.registerClass({"child", recordingProcedure, 0, kCursorArrow, kChildBackground});
  }

  // A captioned top-level window at (100, 100), outer 440 x 475: its client area is 434 x 446
  // with the origin at screen (103, 126).
  WindowHandle topLevel(std::uint32_t style = kCaptionStyle, Point at = {100, 100},
                        Size size = {440, 475}) {
    // The Recorder's address travels as the creation parameter and becomes the window's user data.
    return system.createWindow("top", "Veltrad", style, at, size, kNoWindow, &recorder);
  }
  WindowHandle child(WindowHandle parent, Point at, Size size, std::uint32_t style = kChildStyle) {
    return system.createWindow("child", "child", style, at, size, parent, &recorder);
  }

  std::vector<std::uint32_t> messagesOf(WindowHandle window) const {
    std::vector<std::uint32_t> ids;
    for (const Seen& seen : recorder.log) {
      if (seen.window == window) {
        ids.push_back(seen.id);
      }
    }
    return ids;
  }
  // The windows that received a given message, in the order received, repeats included.
  std::vector<WindowHandle> windowsThatGot(std::uint32_t id) const {
    std::vector<WindowHandle> windows;
    for (const Seen& seen : recorder.log) {
      if (seen.id == id) {
        windows.push_back(seen.window);
      }
    }
    return windows;
  }

  // Runs the message loop until nothing waits; false if it met the quit message.
  bool drain() {
    WindowMessage message;
    // Peeking first stops the loop from blocking on an empty queue, because getMessage on its own
    // waits for display input.
    while (system.peekMessage(message)) {
      if (!system.getMessage(message)) {
        return false;
      }
      system.dispatchMessage(message);
    }
    return true;
  }

  // Takes the one message the last input produced.
  WindowMessage takeOnly() {
    // A missing message fails the first expectation, and a second waiting message fails the last
    // one.
    WindowMessage message;
    EXPECT_TRUE(system.peekMessage(message));
    system.getMessage(message);
    WindowMessage more;
    EXPECT_FALSE(system.peekMessage(more)) << "another message waits: " << more.id;
    return message;
  }

  // Declared before system, which is built from it, so it is constructed first and destroyed last.
  DisplayFake display;
  DrawnWindowSystem system{display};
  Recorder recorder;
};

TEST_F(WindowSystemTest, CreationMessageCarriesTheParameterBeforeCreateReturns) {
  const WindowHandle top = topLevel();

  ASSERT_NE(top, kNoWindow);
  ASSERT_FALSE(recorder.log.empty());
  EXPECT_EQ(recorder.log.front().id, kMessageCreate);
  // User data is bound before createWindow returns, so the Create message was delivered
  // synchronously.
  EXPECT_EQ(system.userData(top), &recorder);
  EXPECT_EQ(messagesOf(top), std::vector<std::uint32_t>{kMessageCreate}) << "hidden: no size";
  ASSERT_NE(display.surfaceOf(top), nullptr);
  EXPECT_FALSE(display.surfaceOf(top)->visible());
  // Icon 101 comes from the top class registration.
  EXPECT_EQ(display.surfaceOf(top)->icon(), 101);
}

TEST_F(WindowSystemTest, CreationFailsForAnUnknownClassOrParent) {
  // An unregistered class name fails before any message is sent.
  EXPECT_EQ(system.createWindow("none", "", 0, {}, {10, 10}, kNoWindow, nullptr), kNoWindow);
  // Handle 999 names no window created here, so no child can attach to it.
  EXPECT_EQ(system.createWindow("child", "", kChildStyle, {}, {10, 10}, WindowHandle{999}, nullptr),
            kNoWindow);
  EXPECT_TRUE(recorder.log.empty());
}

TEST_F(WindowSystemTest, ATakenClassNameKeepsItsFirstRegistration) {
  // A second registration under a taken name returns false and changes nothing; the child's erase
  // fill below still uses the first background.
  EXPECT_FALSE(system.registerClass({"child", recordingProcedure, 0, 0, 0x0000FF}));
  const WindowHandle top = topLevel();
  const WindowHandle inner = child(top, {0, 0}, {10, 10});
  system.showWindow(top, kShowShow);
  drain();

  const std::vector<DrawOp> ops = display.opsOf(inner);
  ASSERT_FALSE(ops.empty());
  EXPECT_EQ(ops.front().color, kChildBackground);
}

TEST_F(WindowSystemTest, PostedMessagesComeFirstThenQuitThenPaint) {
  const WindowHandle top = topLevel();
  system.showWindow(top, kShowShow);
  // Quit is posted before the two messages yet is returned after them, and the paint left pending
  // by the showing comes after the quit.
  system.postQuit(3);
  system.postMessage(top, kMessageA, 1, 2);
  system.postMessage(top, kMessageB, 0, 0);

  WindowMessage message;
  ASSERT_TRUE(system.peekMessage(message));
  EXPECT_EQ(message.id, kMessageA);
  ASSERT_TRUE(system.peekMessage(message));
  EXPECT_EQ(message.id, kMessageA) << "peeking leaves the message queued";

  ASSERT_TRUE(system.getMessage(message));
  EXPECT_EQ(message.id, kMessageA);
  EXPECT_EQ(message.wParam, 1u);
  EXPECT_EQ(message.lParam, 2);
  ASSERT_TRUE(system.getMessage(message));
  EXPECT_EQ(message.id, kMessageB);
  // getMessage returns false for quit and carries the exit code in wParam.
  EXPECT_FALSE(system.getMessage(message));
  EXPECT_EQ(message.id, kMessageQuit);
  EXPECT_EQ(message.wParam, 3u);
  // The queue still answers after quit. The pending paint is produced only once nothing else
  // waits.
  ASSERT_TRUE(system.getMessage(message));
  EXPECT_EQ(message.id, kMessagePaint);
  EXPECT_EQ(message.window, top);
}

TEST_F(WindowSystemTest, PaintIsOfferedOnlyForShownWindowsThatNeedIt) {
  const WindowHandle top = topLevel();
  const WindowHandle inner = child(top, {0, 0}, {10, 10}, kStyleChild);
  // Invalidating a hidden window produces no paint message.
  system.invalidate(top, true);
  WindowMessage message;
  EXPECT_FALSE(system.peekMessage(message)) << "the top-level window is hidden";

  system.showWindow(top, kShowShow);
  ASSERT_TRUE(drain());
  system.invalidate(inner, true);
  EXPECT_FALSE(system.peekMessage(message)) << "the child is hidden";

  // The window is marked again before minimising, so the restored window has a paint pending.
  system.invalidate(top, false);
  system.minimized(top);
  EXPECT_FALSE(system.peekMessage(message)) << "the window is minimised";
  system.restored(top);
  ASSERT_TRUE(system.peekMessage(message));
  EXPECT_EQ(message.id, kMessagePaint);
}

TEST_F(WindowSystemTest, PaintsParentsBeforeChildrenAndOnlyWindowsThatNeedIt) {
  const WindowHandle top = topLevel();
  const WindowHandle first = child(top, {0, 0}, {10, 10});
  const WindowHandle second = child(top, {20, 0}, {10, 10});
  system.showWindow(top, kShowShow);
  ASSERT_TRUE(drain());
  // Parents are painted before children, and siblings in creation order.
  EXPECT_EQ(windowsThatGot(kMessagePaint), (std::vector<WindowHandle>{top, first, second}));

  recorder.log.clear();
  // Only the invalidated window is painted; its parent and sibling are left alone.
  system.invalidate(second, false);
  ASSERT_TRUE(drain());
  EXPECT_EQ(windowsThatGot(kMessagePaint), std::vector<WindowHandle>{second});
}

TEST_F(WindowSystemTest, InvalidatingWithEraseFillsTheClassColourBeforeThePaint) {
  const WindowHandle top = topLevel();
  const WindowHandle inner = child(top, {10, 10}, {40, 17});
  system.showWindow(top, kShowShow);
  ASSERT_TRUE(drain());
  // The handler draws text itself and claims the paint, so the ops show whether an erase fill came
  // before it.
  recorder.handle = [&](WindowSystem& windows, WindowHandle window, std::uint32_t message) {
    if (message != kMessagePaint) {
      return false;
    }
    Canvas& canvas = windows.beginPaint(window);
    canvas.drawText({0, 0}, {"face", 16}, "ab", 0xFFFFFF, 0x191919);
    windows.endPaint(window);
    return true;
  };

  for (const bool erase : {true, false}) {
    SCOPED_TRACE(erase ? "with erase" : "without erase");
    display.clearOps();
    system.invalidate(inner, erase);
    ASSERT_TRUE(drain());

    const std::vector<DrawOp> ops = display.opsOf(inner);
    // With erase there is one fill followed by the text; without erase there is the text alone.
    ASSERT_EQ(ops.size(), erase ? 2u : 1u);
    if (erase) {
      EXPECT_EQ(ops[0].op, DrawOpKind::fill);
      // The fill covers the child's whole 40 x 17 client rectangle in the class background.
      EXPECT_EQ(ops[0].rect, (Rect{0, 0, 40, 17}));
      EXPECT_EQ(ops[0].color, kChildBackground);
    }
    EXPECT_EQ(ops.back().op, DrawOpKind::text);
    EXPECT_EQ(ops.back().rect, (Rect{0, 0, 16, 16})) << "two ASCII bytes, half the height each";
  }
}

TEST_F(WindowSystemTest, UpdatePaintsTheWindowAndItsInvalidDescendantsBeforeReturning) {
  const WindowHandle top = topLevel();
  const WindowHandle erased = child(top, {0, 0}, {10, 10});
  const WindowHandle kept = child(top, {20, 0}, {10, 10});
  const WindowHandle hidden = child(top, {40, 0}, {10, 10}, kStyleChild);
  const WindowHandle untouched = child(top, {60, 0}, {10, 10});
  system.showWindow(top, kShowShow);
  ASSERT_TRUE(drain());
  recorder.log.clear();
  display.clearOps();

  system.invalidate(erased, true);
  system.invalidate(kept, false);
  system.invalidate(hidden, true);
  // update paints before it returns, so the checks below need no drain.
  system.update(top);

  // hidden was invalidated but is not shown, so it gets no paint. untouched was never invalidated.
  EXPECT_EQ(windowsThatGot(kMessagePaint), (std::vector<WindowHandle>{erased, kept}));
  EXPECT_EQ(display.opsOf(erased).size(), 1u) << "the erase fill";
  // The recorder draws nothing itself, so kept, which was invalidated without erase, has no ops.
  EXPECT_TRUE(display.opsOf(kept).empty());
  EXPECT_TRUE(display.opsOf(untouched).empty());
  WindowMessage message;
  EXPECT_FALSE(system.peekMessage(message)) << "nothing is left to paint";
}

// A display that stops taking what is sent (a stopped X server) gets no paint, neither from the
// queue nor from an update, and no wait blocks for one; once it keeps up, what was marked is
// painted.
TEST_F(WindowSystemTest, PaintWaitsForADisplayThatDoesNotKeepUpAndCatchesUpAfter) {
  const WindowHandle top = topLevel();
  const WindowHandle inner = child(top, {0, 0}, {10, 10});
  system.showWindow(top, kShowShow);
  ASSERT_TRUE(drain());
  recorder.log.clear();
  display.clearOps();

  // While the display does not keep up, neither update nor the queue yields a paint, and a raised
  // wake signal ends the wait with no message.
  display.setKeepsUp(false);
  system.invalidate(inner, true);
  system.update(top);
  system.wakeSignal().raise();
  EXPECT_FALSE(system.waitMessageFor(1000)) << "a paint that must wait is no message";
  ASSERT_TRUE(drain());
  EXPECT_TRUE(windowsThatGot(kMessagePaint).empty());
  EXPECT_TRUE(display.ops().empty());

  // The mark set earlier survives, so once the display keeps up, draining paints inner with its
  // erase fill.
  display.setKeepsUp(true);
  ASSERT_TRUE(drain());
  EXPECT_EQ(windowsThatGot(kMessagePaint), (std::vector<WindowHandle>{inner}));
  EXPECT_EQ(display.opsOf(inner).size(), 1u) << "the erase fill";
}

TEST_F(WindowSystemTest, CanvasIsTranslatedAndClippedToTheVisibleArea) {
  const WindowHandle top = topLevel();
  const WindowHandle panel = child(top, {10, 20}, {50, 30});
  // inner covers x 40..60 and y -5..15 inside panel, which is 50 x 30. Only x 40..50 and y 0..15
  // are visible, which in inner's coordinates is {0, 5, 10, 20}.
  const WindowHandle inner = child(panel, {40, -5}, {20, 20});
  system.showWindow(top, kShowShow);
  ASSERT_TRUE(drain());
  display.clearOps();

  // The origin is panel's (10, 20) plus inner's (40, -5), giving (50, 15) on the top-level client
  // area.
  Canvas& canvas = system.beginPaint(inner);
  canvas.fillRect({0, 0, 20, 20}, 0x0000FF);
  canvas.roundRect({1, 2, 19, 18}, {9, 9}, 0x000096, 0x000000);
  // The ASCII a counts half the 16-pixel height, 8, and the non-ASCII character counts the full
  // 16.
  EXPECT_EQ(canvas.textWidth({"face", 16}, "a∵"), 8 + 16);
  system.endPaint(inner);

  const std::vector<DrawOp> ops = display.opsOf(inner);
  ASSERT_EQ(ops.size(), 2u);
  EXPECT_EQ(ops[0].rect, (Rect{0, 0, 20, 20}));
  EXPECT_EQ(ops[0].origin, (Point{50, 15})) << "client origin on the top-level client area";
  EXPECT_EQ(ops[0].clip, (Rect{0, 5, 10, 20})) << "what lies inside the parent";
  EXPECT_EQ(ops[1].op, DrawOpKind::roundRect);
  EXPECT_EQ(ops[1].rect, (Rect{1, 2, 19, 18}));
  EXPECT_EQ(ops[1].corner, (Size{9, 9}));

  // Hiding the parent hides inner as well, so its canvas records nothing.
  system.showWindow(panel, kShowHide);
  display.clearOps();
  Canvas& hiddenCanvas = system.beginPaint(inner);
  hiddenCanvas.fillRect({0, 0, 20, 20}, 0x0000FF);
  system.endPaint(inner);
  EXPECT_TRUE(display.opsOf(inner).empty()) << "a hidden window draws nothing";
}

// A pointer press at a screen point, and where that press should land.
struct HitCase {
  const char* where;
  Point screen;
  int target;  // index into the windows of the fixture below; -1 for none
  Point client;
};

TEST_F(WindowSystemTest, PointerGoesToTheDeepestShownWindowUnderIt) {
  const WindowHandle top = topLevel();
  const WindowHandle outer = child(top, {10, 10}, {100, 50});
  const WindowHandle deep = child(outer, {5, 5}, {20, 20});
  child(top, {200, 10}, {50, 50}, kStyleChild);  // hidden
  system.showWindow(top, kShowShow);
  ASSERT_TRUE(drain());
  const WindowHandle windows[] = {top, outer, deep};

  // With the client origin at (103, 126), the grandchild point (119, 143) is 10 + 5 in on each
  // axis, leaving client (1, 2). The point (143, 166) is (30, 30) in outer, past deep's 5..25
  // span.
  const HitCase cases[] = {
      {"grandchild", {103 + 10 + 5 + 1, 126 + 10 + 5 + 2}, 2, {1, 2}},
      {"child beside the grandchild", {103 + 40, 126 + 40}, 1, {30, 30}},
      {"under a hidden child", {103 + 210, 126 + 20}, 0, {210, 20}},
      {"client corner", {103, 126}, 0, {0, 0}},
      {"caption", {150, 110}, -1, {}},
      {"desktop", {50, 50}, -1, {}},
  };
  for (const HitCase& hit : cases) {
    SCOPED_TRACE(hit.where);
    system.pointerPressed(hit.screen, PointerButton::left);
    // A press on the caption, or outside every window, queues nothing.
    if (hit.target < 0) {
      WindowMessage message;
      EXPECT_FALSE(system.peekMessage(message));
    } else {
      const WindowMessage message = takeOnly();
      EXPECT_EQ(message.window, windows[hit.target]);
      EXPECT_EQ(message.id, kMessageLeftButtonDown);
      EXPECT_EQ(message.wParam, kMouseKeyLeft);
      EXPECT_EQ(message.lParam, packWords(hit.client.x, hit.client.y));
    }
    // Each press is released and drained, so the next case starts with no button held. The cursor
    // follows even presses that hit nothing.
    system.pointerReleased(hit.screen, PointerButton::left);
    drain();
    EXPECT_EQ(system.cursorPosition(), hit.screen);
  }
}

TEST_F(WindowSystemTest, RaisedSiblingTakesThePointerWhereSiblingsOverlap) {
  const WindowHandle top = topLevel();
  const WindowHandle lower = child(top, {0, 0}, {30, 30});
  // upper is created later, so it lies above lower where both cover client 10..30.
  const WindowHandle upper = child(top, {10, 10}, {30, 30});
  system.showWindow(top, kShowShow);
  ASSERT_TRUE(drain());

  system.pointerMoved({103 + 15, 126 + 15});
  EXPECT_EQ(takeOnly().window, upper);
  // Repositioning lower, even to where it already is, raises it above upper.
  system.setWindowPosition(lower, {0, 0}, {}, WindowSystem::kKeepSize);
  ASSERT_TRUE(drain());
  system.pointerMoved({103 + 15, 126 + 15});
  EXPECT_EQ(takeOnly().window, lower);
}

TEST_F(WindowSystemTest, MovesByTheProgramOrTheDisplayKeepScreenCoordinatesInStep) {
  const WindowHandle top = topLevel();
  const WindowHandle inner = child(top, {10, 10}, {20, 20});
  system.showWindow(top, kShowShow);
  ASSERT_TRUE(drain());

  // At (0, 0) the frame keeps 3 pixels at the sides and bottom and 26 at the top.
  system.setWindowPosition(top, {0, 0}, {}, WindowSystem::kKeepSize);
  EXPECT_EQ(display.surfaceOf(top)->frame(), (Rect{0, 0, 440, 475}));
  EXPECT_EQ(display.surfaceOf(top)->client(), (Rect{3, 26, 437, 472}));

  // The display moves the client to (500, 400), which puts the frame at (497, 374). inner's client
  // origin becomes (510, 410), so screen (511, 412) is client (1, 2).
  system.clientMoved(top, {500, 400});
  EXPECT_EQ(system.windowRect(top), (Rect{497, 374, 937, 849}));
  EXPECT_EQ(system.screenToClient(inner, {511, 412}), (Point{1, 2}));
  system.pointerMoved({511, 412});
  const WindowMessage move = takeOnly();
  EXPECT_EQ(move.window, inner);
  EXPECT_EQ(move.lParam, packWords(1, 2));
}

TEST_F(WindowSystemTest, CaptureTakesThePointerWhereverItIs) {
  const WindowHandle top = topLevel();
  const WindowHandle button = child(top, {10, 10}, {20, 20});
  system.showWindow(top, kShowShow);
  ASSERT_TRUE(drain());

  system.pointerPressed({103 + 15, 126 + 15}, PointerButton::left);
  EXPECT_EQ(takeOnly().window, button);
  // Nothing held the capture before, so setCapture returns kNoWindow as the previous holder.
  EXPECT_EQ(system.setCapture(button), kNoWindow);

  // (50, 1000) lies outside every window, yet the capture still receives the release.
  system.pointerReleased({50, 1000}, PointerButton::left);
  // The button's client origin is screen (113, 136), so the release lands at (-63, 864). -63 wraps
  // to 0xFFC1 in the low word.
  const WindowMessage release = takeOnly();
  EXPECT_EQ(release.window, button);
  EXPECT_EQ(release.id, kMessageLeftButtonUp);
  EXPECT_EQ(release.wParam, 0u) << "no button is held after the release";
  EXPECT_EQ(lowWord(release.lParam), 0x10000u - 63) << "x = 50 - 113";
  EXPECT_EQ(highWord(release.lParam), 1000u - 136);

  system.releaseCapture();
  // After releaseCapture, a point outside every window queues nothing.
  system.pointerMoved({50, 1000});
  WindowMessage message;
  EXPECT_FALSE(system.peekMessage(message));

  system.setCapture(button);
  system.destroyWindow(button);
  ASSERT_TRUE(drain());
  system.pointerMoved({50, 1000});
  EXPECT_FALSE(system.peekMessage(message)) << "destroying the window ends its capture";
}

TEST_F(WindowSystemTest, ClientCoordinatesFillTheTwoHalvesOfLParamUnsigned) {
  // Style 0 gives no frame, so client coordinates equal screen ones, and the 70000-pixel size lets
  // points past 65535 reach the window.
  const WindowHandle wide = topLevel(0, {0, 0}, {70000, 70000});
  system.showWindow(wide, kShowShow);
  ASSERT_TRUE(drain());
  system.setCapture(wide);

  // Each coordinate keeps its low 16 bits, with x low and y high. 40000 is 0x9C40, 70000 - 65536 =
  // 4464 is 0x1170, and -5 and -7 become 0xFFFB and 0xFFF9.
  const struct {
    Point screen;
    LParam packed;
  } cases[] = {
      {{40000, 5}, 0x00059C40},
      {{5, 65535}, 0xFFFF0005},
      {{70000, 3}, 0x00031170},
      {{-5, -7}, 0xFFF9FFFB},
  };
  for (const auto& point : cases) {
    SCOPED_TRACE(point.screen.x);
    system.pointerMoved(point.screen);
    EXPECT_EQ(takeOnly().lParam, point.packed);
  }
}

TEST_F(WindowSystemTest, FirstShowingAndMinimiseAndRestoreSendTheSize) {
  const WindowHandle top = topLevel();
  // The client size 434 x 446, packed with width low and height high.
  const LParam client = packWords(434, 446);
  // Returns the size messages logged so far and clears the log, so each call sees only what
  // followed the previous one.
  const auto sizes = [&] {
    std::vector<std::pair<WParam, LParam>> seen;
    for (const Seen& message : recorder.log) {
      if (message.id == kMessageSize) {
        seen.emplace_back(message.wParam, message.lParam);
      }
    }
    recorder.log.clear();
    return seen;
  };
  using Sizes = std::vector<std::pair<WParam, LParam>>;

  // showWindow returns false for this first showing of a hidden window.
  EXPECT_FALSE(system.showWindow(top, kShowShow));
  EXPECT_EQ(sizes(), (Sizes{{kSizeRestored, client}})) << "sent before showWindow returns";
  EXPECT_TRUE(display.surfaceOf(top)->visible());
  EXPECT_EQ(system.clientRect(top), (Rect{0, 0, 434, 446}));
  EXPECT_EQ(system.windowRect(top), (Rect{100, 100, 540, 575}));

  system.showWindow(top, kShowHide);
  EXPECT_FALSE(display.surfaceOf(top)->visible());
  system.showWindow(top, kShowShow);
  EXPECT_EQ(sizes(), Sizes{}) << "only the first showing";

  system.minimized(top);
  // Minimising sends kSizeMinimized with a zero size.
  EXPECT_EQ(sizes(), (Sizes{{kSizeMinimized, 0}}));
  EXPECT_TRUE(system.showWindow(top, kShowShow)) << "showing keeps it minimised";
  system.restored(top);
  EXPECT_EQ(sizes(), (Sizes{{kSizeRestored, client}}));
}

TEST_F(WindowSystemTest, CloseRequestQueuesTheCloseMessageWhoseDefaultDestroys) {
  const WindowHandle top = topLevel();
  system.showWindow(top, kShowShow);
  ASSERT_TRUE(drain());

  // A close request from the display is queued rather than sent.
  system.closeRequested(top);
  const WindowMessage close = takeOnly();
  EXPECT_EQ(close.window, top);
  EXPECT_EQ(close.id, kMessageClose);
  // Left to the default procedure, the close destroys the window and removes its surface.
  system.dispatchMessage(close);

  EXPECT_EQ(messagesOf(top).back(), kMessageDestroy);
  EXPECT_EQ(display.surfaceOf(top), nullptr);
}

TEST_F(WindowSystemTest, DestroySendsDestroyToTheWindowThenItsDescendants) {
  const WindowHandle top = topLevel();
  const WindowHandle first = child(top, {0, 0}, {10, 10});
  const WindowHandle deep = child(first, {0, 0}, {5, 5});
  const WindowHandle second = child(top, {20, 0}, {10, 10});
  system.showWindow(top, kShowShow);
  ASSERT_TRUE(drain());
  std::vector<void*> boundDuringDestroy;
  recorder.handle = [&](WindowSystem& windows, WindowHandle window, std::uint32_t message) {
    if (message == kMessageDestroy) {
      boundDuringDestroy.push_back(windows.userData(window));
    }
    return false;
  };

  // Destroy reaches the window first, then its descendants depth first: first, its child deep,
  // then second. Each window is still bound to the recorder while it handles the message.
  system.destroyWindow(top);

  EXPECT_EQ(windowsThatGot(kMessageDestroy), (std::vector<WindowHandle>{top, first, deep, second}));
  EXPECT_EQ(boundDuringDestroy, std::vector<void*>(4, &recorder));
  recorder.log.clear();
  // Sending to a destroyed handle returns 0 and reaches no procedure, and windowRect of such a
  // handle is an empty rectangle.
  EXPECT_EQ(system.sendMessage(first, kMessageA, 0, 0), 0);
  EXPECT_TRUE(recorder.log.empty()) << "a destroyed window's handle names nothing";
  EXPECT_EQ(system.windowRect(deep), Rect{});
}

TEST_F(WindowSystemTest, DestroyingAChildRepaintsWhatItCovered) {
  const WindowHandle top = topLevel();
  const WindowHandle doomed = child(top, {0, 0}, {10, 10});
  const WindowHandle sibling = child(top, {20, 0}, {10, 10});
  system.showWindow(top, kShowShow);
  ASSERT_TRUE(drain());
  recorder.log.clear();

  // The parent and the remaining sibling are repainted, parent first, and the destroyed child gets
  // nothing.
  system.destroyWindow(doomed);
  ASSERT_TRUE(drain());
  EXPECT_EQ(windowsThatGot(kMessagePaint), (std::vector<WindowHandle>{top, sibling}));
}

TEST_F(WindowSystemTest, KeysGoToTheTopLevelWindowAndTheirStateFollowsTheQueue) {
  const WindowHandle top = topLevel();
  system.showWindow(top, kShowShow);
  ASSERT_TRUE(drain());

  // isKeyDown follows key messages as they are taken from the queue, not input as it arrives.
  system.keyPressed(top, virtual_key::kEnter);
  system.keyPressed(top, virtual_key::kEnter);
  system.keyReleased(top, virtual_key::kEnter);
  EXPECT_FALSE(system.isKeyDown(virtual_key::kEnter)) << "nothing taken from the queue yet";

  const struct {
    std::uint32_t id;
    LParam lParam;
    bool downAfter;
  } expected[] = {
      {kMessageKeyDown, 1, true},
      {kMessageKeyDown, 1 | (LParam{1} << 30), true},
      {kMessageKeyUp, 1 | (LParam{3} << 30), false},
  };
  // lParam carries repeat count 1. Bit 30 marks a key already down, so it is set on the repeat and
  // the release, and bit 31 marks the release.
  for (const auto& key : expected) {
    WindowMessage message;
    ASSERT_TRUE(system.getMessage(message));
    EXPECT_EQ(message.window, top);
    EXPECT_EQ(message.id, key.id);
    EXPECT_EQ(message.wParam, virtual_key::kEnter);
    EXPECT_EQ(message.lParam, key.lParam);
    EXPECT_EQ(system.isKeyDown(virtual_key::kEnter), key.downAfter);
  }
}

TEST_F(WindowSystemTest, GetMessageWaitsForTheDisplaysInput) {
  const WindowHandle top = topLevel();
  // The queue is empty, so getMessage waits on the display. The display's scripted input queues
  // the close message that getMessage then returns.
  display.script([&] { system.closeRequested(top); });

  WindowMessage message;
  ASSERT_TRUE(system.getMessage(message));
  EXPECT_EQ(message.id, kMessageClose);
}

// The main loop looks into the queue only when the wait says a message waits.
TEST_F(WindowSystemTest, WaitSaysWhetherAMessageWaits) {
  const WindowHandle top = topLevel();
  WindowMessage message;
  // A queued message ends the wait with true.
  system.postMessage(top, kMessageUser, 0, 0);
  EXPECT_TRUE(system.waitMessageFor(1000));
  ASSERT_TRUE(system.getMessage(message));

  // A frame arrived: the wait ends with nothing to take.
  system.wakeSignal().raise();
  EXPECT_FALSE(system.waitMessageFor(1000));

  // Input that arrives during the wait also ends it with true.
  display.script([&] { system.closeRequested(top); });
  EXPECT_TRUE(system.waitMessageFor(1000));
  ASSERT_TRUE(system.getMessage(message));
  EXPECT_EQ(message.id, kMessageClose);
}

TEST_F(WindowSystemTest, MovingAShownChildRepaintsItsParentAndSiblings) {
  const WindowHandle top = topLevel();
  const WindowHandle moved = child(top, {0, 0}, {10, 10});
  const WindowHandle other = child(top, {20, 0}, {10, 10});
  system.showWindow(top, kShowShow);
  ASSERT_TRUE(drain());
  recorder.log.clear();

  // Client (50, 60) is screen (153, 186) given the origin (103, 126), and the size stays 10 x 10.
  system.setWindowPosition(moved, {50, 60}, {}, WindowSystem::kKeepSize);

  EXPECT_EQ(system.windowRect(moved), (Rect{153, 186, 163, 196}));
  EXPECT_TRUE(messagesOf(moved).empty()) << "no size message when the size stays";
  ASSERT_TRUE(drain());
  // The parent repaints the area the child left, then the siblings are repainted in creation
  // order.
  EXPECT_EQ(windowsThatGot(kMessagePaint), (std::vector<WindowHandle>{top, other, moved}));
}

}  // namespace
