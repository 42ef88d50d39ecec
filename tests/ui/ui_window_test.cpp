/*
 * Tests UI_Window against the fixture's fake window system: `memory` holds windows and delivers
 * messages, `spy` records the class and window requests and the messages that reach the default
 * procedure, and `display` holds what is drawn. RecordingWindow logs every handler call as a text
 * line, and TrackedWindow keeps the default handlers but collects the command codes its pointer
 * tracking reports. createMain builds the shared main window and pumps messages. The tests then
 * check binding at creation, child windows, the message-to-handler table, how coordinates are
 * unpacked, the quit on destroy, and the tracking codes.
 */
#include "ui/ui_window.h"

#include <sstream>
#include <string>
#include <vector>

#include "platform/virtual_keys.h"
#include "ui_fixture.h"

namespace {

// Records each operation it receives with its arguments, e.g. "lButtonDown 1 40000 5", and each
// message that reaches handleMessage.
class RecordingWindow : public UI_Window {
 public:
  // One line per handler call, in call order; the tests clear it before each case so that earlier
  // traffic such as showing the window does not count.
  std::vector<std::string> log;
  // Every message number that reaches handleMessage, including the creation message sent while
  // create is still running.
  std::vector<std::uint32_t> messages;

  // Records first and then forwards to the base, so that dispatch to the on* handlers still
  // happens and fills `log`.
  LResult handleMessage(WindowHandle window, std::uint32_t message, WParam wParam,
                        LParam lParam) override {
    messages.push_back(message);
    return UI_Window::handleMessage(window, message, wParam, lParam);
  }
  void onTrayNotify(WParam w, LParam l) override { add("trayNotify", w, l); }
  void onClose() override { add("close"); }
  void onEnterIdle() override { add("enterIdle"); }
  void onNotify() override { add("notify"); }
  void onSize() override { add("size"); }
  void onMove() override { add("move"); }
  // Validates too, or the loop would offer the paint again and again.
  void onPaint() override {
    add("paint");
    UI_Window::onPaint();
  }
  void onActivate() override { add("activate"); }
  void onActivateApp(int active, int reserved) override { add("activateApp", active, reserved); }
  void onMouseActivate(WParam w, std::uint32_t low, std::uint32_t high) override {
    add("mouseActivate", w, low, high);
  }
  void onMouseWheel(WParam w) override { add("mouseWheel", w); }
  void onLButtonDblClk(WParam k, std::uint32_t x, std::uint32_t y) override {
    add("lButtonDblClk", k, x, y);
  }
  void onLButtonDown(WParam k, std::uint32_t x, std::uint32_t y) override {
    add("lButtonDown", k, x, y);
  }
  void onLButtonUp(WParam k, std::uint32_t x, std::uint32_t y) override {
    add("lButtonUp", k, x, y);
  }
  void onRButtonDown(WParam k, std::uint32_t x, std::uint32_t y) override {
    add("rButtonDown", k, x, y);
  }
  void onRButtonUp(WParam k, std::uint32_t x, std::uint32_t y) override {
    add("rButtonUp", k, x, y);
  }
  void onMouseMove(WParam k, std::uint32_t x, std::uint32_t y) override {
    add("mouseMove", k, x, y);
  }
  void onCommand(WParam w, LParam l) override { add("command", w, l); }
  void onKeyDown(WParam w, LParam l) override { add("keyDown", w, l); }
  void onKeyUp(WParam w, LParam l) override { add("keyUp", w, l); }
  void onChar(WParam w, LParam l) override { add("char", w, l); }

 private:
  // Each value is written after a space by the fold, so add("mouseActivate", 3, 65535u, 2u) yields
  // "mouseActivate 3 65535 2"; WParam values print whole and unsigned, e.g. 0xFF880000 as
  // 4287102976.
  template <typename... Values>
  void add(const char* name, Values... values) {
    std::ostringstream line;
    line << name;
    ((line << ' ' << values), ...);
    log.push_back(line.str());
  }
};

// Keeps the default operations and records the commands its tracking reports to itself.
class TrackedWindow : public UI_Window {
 public:
  std::vector<WParam> commands;
  // Keeps only wParam, which carries the window's id plus the event code. A main window owns
  // itself, so its own reports land here.
  void onCommand(WParam wParam, LParam) override { commands.push_back(wParam); }
};

// The object's address in the same form that `memory.userData` returns, so the two can be compared
// directly.
void* asParameter(UI_Window& object) {
  return &object;
}

class WindowTest : public UiTest {
 protected:
  // A frameless main window whose client area covers screen (100, 100) to (300, 200).
  template <typename Window>
  void createMain(Window& window, bool show = true) {
    // The spy later sees these arguments in this order: 101 and kCursorArrow with the class,
    // colour 0x123456, class "main", title "Veltrad", style 0, position (100, 100) and size (200,
    // 100).
    window.create(spy, 101, kCursorArrow, 0x123456, "main", "Veltrad", 0, 100, 100, 200, 100);
    // New windows start hidden, so callers that need a hidden window pass false.
    if (show) {
      memory.showWindow(window.handle, kShowShow);
      // pump is true while no quit has been posted.
      ASSERT_TRUE(pump());
    }
  }
};

TEST_F(WindowTest, CreateBindsTheObjectDuringCreationAndLeavesTheWindowHidden) {
  RecordingWindow main;
  createMain(main, false);

  ASSERT_NE(main.handle, kNoWindow);
  // With no separate owner given, the main window is its own owner.
  EXPECT_EQ(main.owner, main.handle);
  EXPECT_EQ(memory.userData(main.handle), asParameter(main));
  EXPECT_EQ(main.backColor, 0x123456u);
  EXPECT_EQ(spy.classes, (std::vector<SpyWindowSystem::ClassAsked>{
                             {"main", UI_Window::windowProcedure, 101, kCursorArrow, 0x123456}}));
  EXPECT_EQ(spy.windows, (std::vector<SpyWindowSystem::WindowAsked>{
                             {"main", "Veltrad", 0, {100, 100}, {200, 100}, kNoWindow}}));
  ASSERT_FALSE(main.messages.empty());
  EXPECT_EQ(main.messages.front(), kMessageCreate);
  // The creation message also goes on to the default procedure, unlike most handled messages.
  EXPECT_EQ(spy.defaults.front(), kMessageCreate) << "creation is the default procedure's too";
  ASSERT_NE(display.surfaceOf(main.handle), nullptr);
  EXPECT_FALSE(display.surfaceOf(main.handle)->visible());
}

TEST_F(WindowTest, CreateChildMakesAHiddenChildThatNotifiesItsOwner) {
  TrackedWindow main;
  createMain(main);
  TrackedWindow child;
  // The arguments are id 9, colour, class "pane", parent, owner, then x 10, y 20, width 50 and
  // height 30 relative to the parent's client area. Screen point (115, 125) is therefore client
  // (15, 25) of main, which falls inside the child.
  child.createChild(spy, 9, 0x00FF00, "pane", main.handle, main.handle, 10, 20, 50, 30);

  ASSERT_NE(child.handle, kNoWindow);
  EXPECT_EQ(child.id, 9);
  EXPECT_EQ(child.owner, main.handle);
  EXPECT_EQ(child.backColor, 0x00FF00u);
  EXPECT_EQ(spy.classes.back(), (SpyWindowSystem::ClassAsked{"pane", UI_Window::windowProcedure, 0,
                                                             kCursorArrow, 0x00FF00}));
  EXPECT_EQ(spy.windows.back(), (SpyWindowSystem::WindowAsked{
                                    "pane", "pane", 0x56000000, {10, 20}, {50, 30}, main.handle}));
  display.clearOps();
  memory.invalidate(main.handle, true);
  ASSERT_TRUE(pump());
  EXPECT_TRUE(display.opsOf(child.handle).empty()) << "a hidden child is not painted";

  memory.showWindow(child.handle, kShowShow);
  memory.pointerMoved({115, 125});
  ASSERT_TRUE(pump());
  // The child reports its id plus move code 0, so 9 + 0 = 9 reaches main.
  EXPECT_EQ(main.commands, std::vector<WParam>{9}) << "a move reports code 0 to the owner";
}

TEST_F(WindowTest, OnlyACreationMessageNamingAnObjectBindsAWindow) {
  memory.registerClass({"plain", UI_Window::windowProcedure, 0, kCursorArrow, 0});
  const WindowHandle window =
      memory.createWindow("plain", "", 0, {0, 0}, {10, 10}, kNoWindow, nullptr);
  ASSERT_NE(window, kNoWindow);
  EXPECT_EQ(memory.userData(window), nullptr);

  RecordingWindow object;
  CreationRecord named{asParameter(object)};
  const auto record = reinterpret_cast<LParam>(&named);
  // The lParam points to a valid record, but a size message must still leave the window unbound.
  UI_Window::windowProcedure(memory, window, kMessageSize, 0, record);
  EXPECT_EQ(memory.userData(window), nullptr) << "only the creation message binds";
  UI_Window::windowProcedure(memory, window, kMessageCreate, 0, record);
  EXPECT_EQ(memory.userData(window), asParameter(object));
  EXPECT_EQ(object.messages, std::vector<std::uint32_t>{kMessageCreate});

  // A bound window's close goes to onClose alone, so the window stays.
  memory.sendMessage(window, kMessageClose, 0, 0);
  EXPECT_EQ(object.log, std::vector<std::string>{"close"});
  // An empty Rect is what `memory` reports for a destroyed window.
  EXPECT_NE(memory.windowRect(window), Rect{});

  // An unbound window gets the default procedure, which destroys it on close.
  const WindowHandle unbound =
      memory.createWindow("plain", "", 0, {0, 0}, {10, 10}, kNoWindow, nullptr);
  ASSERT_NE(unbound, kNoWindow);
  EXPECT_EQ(memory.userData(unbound), nullptr);
  memory.sendMessage(unbound, kMessageClose, 0, 0);
  EXPECT_EQ(memory.windowRect(unbound), Rect{});
}

// reachesDefault marks the messages that also go on to the default procedure. Escape key-down does
// but 'A' does not, and creation and an unhandled user message do too.
TEST_F(WindowTest, MessagesReachTheirOperationsWithTheirArguments) {
  RecordingWindow main;
  createMain(main, false);
  struct Case {
    std::uint32_t message;
    WParam wParam;
    LParam lParam;
    std::vector<std::string> operations;
    bool reachesDefault;
  };
  // Worked unpacking examples: for activate-app, any nonzero wParam such as 0x1234 gives active 1,
  // and reserved is 0 whatever lParam holds. Coordinate halves stay unsigned, so packWords(-1,
  // 32768) gives x 65535 and y 32768.
  const std::vector<Case> cases = {
      {kMessageTrayNotify, 0x201, 7, {"trayNotify 513 7"}, false},
      {kMessageClose, 0, 0, {"close"}, false},
      {kMessageEnterIdle, 2, 3, {"enterIdle"}, false},
      {kMessageNotify, 2, 3, {"notify"}, false},
      {kMessageSize, 0, packWords(434, 446), {"size"}, false},
      {kMessageMove, 0, packWords(3, 26), {"move"}, false},
      {kMessagePaint, 0, 0, {"paint"}, false},
      {kMessageActivate, 1, 0, {"activate"}, false},
      {kMessageActivateApp, 0x1234, 9, {"activateApp 1 0"}, false},
      {kMessageActivateApp, 0, 9, {"activateApp 0 0"}, false},
      {kMessageMouseActivate, 3, packWords(0xFFFF, 2), {"mouseActivate 3 65535 2"}, false},
      {kMessageMouseWheel, 0xFF880000, 5, {"mouseWheel 4287102976"}, false},
      {kMessageLeftButtonDoubleClick, 1, packWords(40000, 7), {"lButtonDblClk 1 40000 7"}, false},
      {kMessageLeftButtonDown, 1, packWords(-1, 32768), {"lButtonDown 1 65535 32768"}, false},
      {kMessageLeftButtonUp, 0, packWords(5, 6), {"lButtonUp 0 5 6"}, false},
      {kMessageRightButtonDown, 2, packWords(5, 6), {"rButtonDown 2 5 6"}, false},
      {kMessageRightButtonUp, 0, packWords(5, 6), {"rButtonUp 0 5 6"}, false},
      {kMessageMouseMove, 3, packWords(-2, -3), {"mouseMove 3 65534 65533"}, false},
      {kMessageCommand, 0x10005, 42, {"command 65541 42"}, false},
      {kMessageKeyDown, virtual_key::kEscape, 1, {"keyDown 27 1"}, true},
      {kMessageKeyDown, 'A', 1, {"keyDown 65 1"}, false},
      {kMessageKeyUp, virtual_key::kEscape, 1, {"keyUp 27 1"}, false},
      {kMessageChar, virtual_key::kEscape, 1, {"char 27 1"}, false},
      {kMessageCreate, 0, 0, {}, true},
      {kMessageUser + 1, 4, 5, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "message 0x" << std::hex << c.message);
    main.log.clear();
    spy.defaults.clear();
    // Every case returns 0 here, including those passed on to the default procedure.
    EXPECT_EQ(memory.sendMessage(main.handle, c.message, c.wParam, c.lParam), 0);
    EXPECT_EQ(main.log, c.operations);
    EXPECT_EQ(spy.defaults, c.reachesDefault ? std::vector<std::uint32_t>{c.message}
                                             : std::vector<std::uint32_t>{});
  }
}

TEST_F(WindowTest, PointerCoordinatesArriveAsUnsignedHalvesEvenLeftOfTheWindow) {
  RecordingWindow main;
  createMain(main);
  main.log.clear();
  // Capture lets a move outside the client area still reach the window.
  memory.setCapture(main.handle);
  // x 95 is 5 left of the client's left edge at 100, so -5 arrives as the 16-bit value 65531. y is
  // 40000 below the top.
  memory.pointerMoved({95, 100 + 40000});
  ASSERT_TRUE(pump());
  EXPECT_EQ(main.log, std::vector<std::string>{"mouseMove 0 65531 40000"});
}

TEST_F(WindowTest, DestroyingAnyToolkitWindowPostsQuitWithCodeZero) {
  TrackedWindow main;
  createMain(main);
  TrackedWindow child;
  child.createChild(spy, 1, 0, "pane", main.handle, main.handle, 0, 0, 10, 10);

  // Destroying only the child is enough to end the loop.
  memory.destroyWindow(child.handle);
  EXPECT_FALSE(pump());
  EXPECT_EQ(quitCode, 0);
  // Resetting the code proves that the second destroy posts its own quit with code 0.
  quitCode = -1;
  memory.destroyWindow(main.handle);
  EXPECT_FALSE(pump());
  EXPECT_EQ(quitCode, 0);
}

enum class Act { move, press, release };
struct Step {
  Act act;
  Point at;  // screen
  PointerButton button = PointerButton::left;
};

class TrackingTest : public WindowTest {
 protected:
  void SetUp() override {
    createMain(main);
    // With id 0, each reported code is the bare event code: 0 for a free move, 1 and 2 for left
    // and right drags, 3 for a drag with both buttons, 4 and 5 for left and right presses, and 6
    // and 7 for left and right releases.
    main.id = 0;
  }
  void run(const std::vector<Step>& steps) {
    for (const Step& step : steps) {
      if (step.act == Act::move) {
        memory.pointerMoved(step.at);
      } else if (step.act == Act::press) {
        memory.pointerPressed(step.at, step.button);
      } else {
        memory.pointerReleased(step.at, step.button);
      }
      ASSERT_TRUE(pump());
    }
  }

  static constexpr Point kIn{150, 150};
  static constexpr Point kIn2{160, 170};
  static constexpr Point kOut{50, 50};  // the desktop, left of and above the window
  static constexpr PointerButton L = PointerButton::left;
  static constexpr PointerButton R = PointerButton::right;
  TrackedWindow main;
};

TEST_F(TrackingTest, ReportsEachMouseEventToTheOwner) {
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<WParam> codes;
  };
  // In the second-press case, the right press adds no report, the move reports 3 for both buttons,
  // and releasing right reports 7 and ends both, so the later move is a free 0 and the left
  // release reports nothing.
  const std::vector<Case> cases = {
      {"free move", {{Act::move, kIn}}, {0}},
      {"left drag, out and back",
       {{Act::press, kIn, L},
        {Act::move, kIn2},
        {Act::move, kOut},
        {Act::release, kOut, L},
        {Act::move, kOut}},
       {4, 1, 1, 6}},
      {"right drag", {{Act::press, kIn, R}, {Act::move, kIn2}, {Act::release, kIn2, R}}, {5, 2, 7}},
      {"second press re-anchors silently; either release ends both",
       {{Act::press, kIn, L},
        {Act::press, kIn, R},
        {Act::move, kIn2},
        {Act::release, kIn2, R},
        {Act::move, kIn},
        {Act::release, kIn, L}},
       {4, 3, 7, 0}},
      {"right first, left released",
       {{Act::press, kIn, R}, {Act::press, kIn, L}, {Act::move, kIn2}, {Act::release, kIn2, L}},
       {5, 3, 6}},
      {"releases without a press", {{Act::release, kIn, L}, {Act::release, kIn, R}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    main.commands.clear();
    run(c.steps);
    EXPECT_EQ(main.commands, c.codes);
    memory.pointerReleased(kOut, L);  // the fake's buttons start the next case up
    memory.pointerReleased(kOut, R);
    ASSERT_TRUE(pump());
  }
}

TEST_F(TrackingTest, DragStepsMeasureFromTheLastAnchor) {
  // Pressing at (110, 110) and moving to (115, 113) gives the delta (5, 3). The anchor then moves
  // to the new point, so the next delta is measured from there.
  run({{Act::press, {110, 110}, L}, {Act::move, {115, 113}}});
  EXPECT_EQ(main.dragDelta, (Point{5, 3}));
  EXPECT_EQ(main.anchorPos, (Point{115, 113}));
  EXPECT_EQ(main.cursorPos, (Point{115, 113}));

  // A press while another button is held moves only the anchor.
  run({{Act::press, {130, 120}, R}});
  EXPECT_EQ(main.anchorPos, (Point{130, 120}));
  EXPECT_EQ(main.cursorPos, (Point{115, 113})) << "the silent press records no position";
  run({{Act::move, {131, 125}}});
  EXPECT_EQ(main.dragDelta, (Point{1, 5}));
}

TEST_F(TrackingTest, IdentifiersWrapWithinSixteenBits) {
  struct Case {
    std::int32_t id;
    std::vector<WParam> codes;  // move, left press, move, left release
  };
  // Each code is (id + event code) mod 65536. For 0x12345 that gives 0x2345+0, 0x2345+4=0x2349,
  // 0x2345+1=0x2346 and 0x2345+6=0x234B; for -1 the left press gives 0xFFFF+4, which wraps to 3.
  const std::vector<Case> cases = {
      {-1, {0xFFFF, 3, 0, 5}},
      {0x7FFFFFFF, {0xFFFF, 3, 0, 5}},
      {0x12345, {0x2345, 0x2349, 0x2346, 0x234B}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    main.id = c.id;
    main.commands.clear();
    run({{Act::move, kIn}, {Act::press, kIn, L}, {Act::move, kIn2}, {Act::release, kIn2, L}});
    EXPECT_EQ(main.commands, c.codes);
  }
}

}  // namespace
