/*
 * Checks the button and text widgets and the shared drawString routine through the UI harness.
 * Each test creates widgets on a panel through the spy, drives pointer input or invalidation on
 * the drawn window system, and pumps the queue. It then reads back the spy's records, the commands
 * the panel received and the display's drawing operations for each window. The expected rectangles
 * follow the widths shown in the numbers: at font height 16, each ASCII byte is 8 wide, so "OK"
 * spans 16 and "abc" spans 24.
 */
#include <string>
#include <vector>

#include "ui/ui_button.h"
#include "ui/ui_text.h"
#include "ui_fixture.h"

namespace {

// The panel the widgets live on: records the commands they send it.
class Panel : public UI_Window {
 public:
  // Holds each command's wParam, which for a button is its id; tests clear it between cases.
  std::vector<WParam> commands;
  void onCommand(WParam wParam, LParam) override { commands.push_back(wParam); }
};

// Draws one string through drawString, as a widget's paint does.
class StringWindow : public UI_SubWindow {
 public:
  std::string_view text;
  std::size_t count = 0;
  // Passes its fields through unchanged so a test can vary text, count and alignRight between
  // repaints; 5, 1 is the origin a left-aligned string starts from.
  void onPaint() override {
    Canvas& canvas = system->beginPaint(handle);
    drawString(canvas, 16, 0x111111, 0x222222, 5, 1, text, count, alignRight);
    system->endPaint(handle);
  }
};

// Keeps the matching ops in their recorded order, so back() is the latest op of that kind.
std::vector<DrawOp> opsOfKind(const std::vector<DrawOp>& ops, DrawOpKind kind) {
  std::vector<DrawOp> found;
  for (const DrawOp& op : ops) {
    if (op.op == kind) {
      found.push_back(op);
    }
  }
  return found;
}

class WidgetTest : public UiTest {
 protected:
  // The panel's client area covers screen (100, 100) to (400, 300).
  void SetUp() override {
    // Created through the spy like the widgets; the last four numbers give the client area stated
    // above.
    panel.create(spy, 0, kCursorArrow, 0x4A4A4A, "panel", "Veltrad", 0, 100, 100, 300, 200);
    memory.showWindow(panel.handle, kShowShow);
    // Pumping here processes the show and the first paint, so later commands and ops come only
    // from each test's own steps.
    ASSERT_TRUE(pump());
  }

  // A button 60 x 20 at (20, 30) in the panel: screen (120, 130) to (180, 150).
  void placeButton(UI_Button& button, std::int32_t id, std::string_view caption, Point at) {
    // The button sets its own 20-unit height; the 12 shows up in expectLook as the caption's left
    // edge.
    button.createButton(spy, id, caption, panel.handle, panel.handle, 60, 12);
    // kKeepSize keeps the 60 x 20 size and moves only the origin, which is relative to the panel's
    // client area.
    memory.setWindowPosition(button.handle, at, {}, WindowSystem::kKeepSize);
    ASSERT_TRUE(pump());
  }

  void click(Point press, Point release) {
    // Pumping after each event delivers the press before the release is even queued.
    memory.pointerPressed(press, PointerButton::left);
    ASSERT_TRUE(pump());
    memory.pointerReleased(release, PointerButton::left);
    ASSERT_TRUE(pump());
  }

  // The rounded body and the caption of the button's latest paint.
  void expectLook(const UI_Button& button, Color body, Color captionBack) {
    // Only the latest roundRect and text ops are checked, so earlier paints in the record do not
    // matter; for "OK" the caption rectangle is {12, 2, 28, 18}.
    const std::vector<DrawOp> ops = display.opsOf(button.handle);
    const std::vector<DrawOp> bodies = opsOfKind(ops, DrawOpKind::roundRect);
    const std::vector<DrawOp> captions = opsOfKind(ops, DrawOpKind::text);
    ASSERT_FALSE(bodies.empty());
    ASSERT_FALSE(captions.empty());
    EXPECT_EQ(bodies.back().rect, (Rect{0, 0, 60, 20}));
    EXPECT_EQ(bodies.back().corner, (Size{9, 9}));
    EXPECT_EQ(bodies.back().color, body);
    EXPECT_EQ(bodies.back().second, 0x000000u);
    EXPECT_EQ(captions.back().text, button.caption);
    EXPECT_EQ(captions.back().rect, (Rect{12, 2, 12 + 8 * int(button.caption.size()), 18}));
    EXPECT_EQ(captions.back().fontHeight, 16);
    EXPECT_EQ(captions.back().face, UI_SubWindow::kFontFace);
    EXPECT_EQ(captions.back().color, 0xFFFFFFu);
    EXPECT_EQ(captions.back().second, captionBack);
  }

  Panel panel;
};

TEST_F(WidgetTest, CreateButtonMakesAShownChildNamedByItsCaption) {
  UI_Button button;
  button.createButton(spy, 7, "OK", panel.handle, panel.handle, 60, 12);

  ASSERT_NE(button.handle, kNoWindow);
  EXPECT_EQ(button.id, 7);
  EXPECT_EQ(button.notifyWindow, panel.handle);
  EXPECT_EQ(button.owner, kNoWindow) << "its own tracking notifies nobody";
  EXPECT_EQ(button.backColor, 0x191919u);
  // The class is registered under the caption, so both the class record and the window request
  // carry "OK" as their name.
  EXPECT_EQ(spy.classes.back(), (SpyWindowSystem::ClassAsked{"OK", UI_Window::windowProcedure, 0,
                                                             kCursorArrow, 0x191919}));
  EXPECT_EQ(spy.windows.back(),
            (SpyWindowSystem::WindowAsked{"OK", "OK", 0x56000000, {0, 0}, {60, 20}, panel.handle}));
  ASSERT_TRUE(pump());
  expectLook(button, 0x000096, 0x000096);
}

TEST_F(WidgetTest, AClickIsAPressAndAReleaseInsideTheButton) {
  struct Case {
    const char* name;
    Point press;
    Point release;
    bool enabled;
    std::vector<WParam> commands;
  };
  // Every case presses at (150, 140) on the same button, which spans screen (120, 130) to (180,
  // 150). A release at (179, 149) counts, while a release at x 120, y 130 or x 180 is treated as
  // outside.
  const std::vector<Case> cases = {
      {"inside", {150, 140}, {150, 140}, true, {7}},
      {"last column and row", {150, 140}, {179, 149}, true, {7}},
      {"dragged out", {150, 140}, {250, 250}, true, {}},
      {"column 0", {150, 140}, {120, 140}, true, {}},
      {"row 0", {150, 140}, {150, 130}, true, {}},
      {"column past the edge", {150, 140}, {180, 140}, true, {}},
      {"disabled", {150, 140}, {150, 140}, false, {}},
  };
  UI_Button button;
  placeButton(button, 7, "OK", {20, 30});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    panel.commands.clear();
    button.enabled = c.enabled;
    click(c.press, c.release);
    EXPECT_EQ(panel.commands, c.commands);
    // The held state ends with every release, including disabled and dragged-out ones.
    EXPECT_FALSE(button.leftHeld);
  }
}

TEST_F(WidgetTest, AButtonLooksPressedWhileTheLeftButtonIsHeld) {
  UI_Button button;
  placeButton(button, 7, "OK", {20, 30});

  // The press and the drag out are queued together before one pump; the button still looks pressed
  // outside its area, because only the release ends that look.
  memory.pointerPressed({150, 140}, PointerButton::left);
  memory.pointerMoved({250, 250});
  ASSERT_TRUE(pump());
  expectLook(button, 0x000036, 0x00005A);
  // The pressed caption background is stored in backColor, and the release restores the unpressed
  // colours.
  EXPECT_EQ(button.backColor, 0x00005Au);

  memory.pointerReleased({250, 250}, PointerButton::left);
  ASSERT_TRUE(pump());
  expectLook(button, 0x000096, 0x000096);
}

TEST_F(WidgetTest, AReleaseWhosePressBeganElsewhereDoesNothing) {
  UI_Button button;
  placeButton(button, 7, "OK", {20, 30});
  // Ops from placing the button are dropped, so any paint this sequence causes would show.
  display.clearOps();

  memory.pointerPressed({50, 50}, PointerButton::left);  // on the desktop
  memory.pointerReleased({150, 140}, PointerButton::left);
  ASSERT_TRUE(pump());
  EXPECT_TRUE(panel.commands.empty());
  EXPECT_TRUE(display.opsOf(button.handle).empty()) << "not even a repaint";
}

TEST_F(WidgetTest, ButtonsSharingACaptionEachReportTheirOwnId) {
  UI_Button first;
  UI_Button second;
  // The first button covers screen x 120 to 180 and the second 200 to 260; both register class
  // "Go", yet each click must report its own id.
  placeButton(first, 1, "Go", {20, 30});
  placeButton(second, 2, "Go", {100, 30});

  click({130, 140}, {130, 140});
  click({210, 140}, {210, 140});
  EXPECT_EQ(panel.commands, (std::vector<WParam>{1, 2}));
}

TEST_F(WidgetTest, CreateTextMakesAShownChildNamedByItsText) {
  UI_Text text;
  // The last two arguments give width 100 and font height 16, matching the 100 x 16 window
  // requested.
  text.createText(spy, 5, "abc", panel.handle, panel.handle, 100, 16);

  EXPECT_EQ(text.id, 5);
  EXPECT_EQ(text.fontHeight, 16);
  EXPECT_EQ(text.text, "abc");
  EXPECT_EQ(text.owner, kNoWindow);
  EXPECT_EQ(spy.classes.back(), (SpyWindowSystem::ClassAsked{"abc", UI_Window::windowProcedure, 0,
                                                             kCursorArrow, 0x191919}));
  EXPECT_EQ(spy.windows.back(), (SpyWindowSystem::WindowAsked{
                                    "abc", "abc", 0x56000000, {0, 0}, {100, 16}, panel.handle}));
  ASSERT_TRUE(pump());
  const std::vector<DrawOp> ops = display.opsOf(text.handle);
  // One fill from the first showing's erase, then one text op 3 x 8 = 24 wide.
  ASSERT_EQ(ops.size(), 2u);
  EXPECT_EQ(ops[0].op, DrawOpKind::fill) << "the first showing erases";
  EXPECT_EQ(ops[0].color, 0x191919u);
  EXPECT_EQ(ops[1].op, DrawOpKind::text);
  EXPECT_EQ(ops[1].rect, (Rect{0, 0, 24, 16}));
  EXPECT_EQ(ops[1].color, 0xFFFFFFu);
  EXPECT_EQ(ops[1].second, 0x191919u);
}

TEST_F(WidgetTest, AnEmptyTextPaintsOnlyItsErasedBackground) {
  UI_Text text;
  text.createText(spy, 5, "", panel.handle, panel.handle, 100, 16);
  ASSERT_TRUE(pump());
  const std::vector<DrawOp> ops = display.opsOf(text.handle);
  // An empty string produces no text op at all.
  ASSERT_EQ(ops.size(), 1u);
  EXPECT_EQ(ops[0].op, DrawOpKind::fill);
}

TEST_F(WidgetTest, RightAlignedTextEndsAtTheRightEdgeByItsMeasuredWidth) {
  struct Case {
    std::string text;
    int left;
  };
  // Each left edge is 100 minus the measured width: three ASCII bytes give 24, the two-character
  // string 32, and thirty x's 240, which puts the left edge at -140, where the clip hides the
  // start.
  const std::vector<Case> cases = {
      {"abc", 100 - 24},
      {"接続", 100 - 32},
      {std::string(30, 'x'), 100 - 240},  // wider than the window: its beginning is clipped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    UI_Text text;
    // A new widget for each case; alignRight is set after creation but before the pump, so the
    // first paint is already right-aligned.
    text.createText(spy, 5, c.text, panel.handle, panel.handle, 100, 16);
    text.alignRight = true;
    display.clearOps();
    ASSERT_TRUE(pump());
    const std::vector<DrawOp> ops = opsOfKind(display.opsOf(text.handle), DrawOpKind::text);
    ASSERT_EQ(ops.size(), 1u);
    EXPECT_EQ(ops[0].rect, (Rect{c.left, 0, 100, 16}));
    EXPECT_EQ(ops[0].clip, (Rect{0, 0, 100, 16}));
  }
}

TEST_F(WidgetTest, AShorterTextLeavesTheTailUnlessTheRepaintErases) {
  UI_Text text;
  text.createText(spy, 5, "abcdef", panel.handle, panel.handle, 100, 16);
  ASSERT_TRUE(pump());

  for (const bool erase : {false, true}) {
    SCOPED_TRACE(erase ? "erased" : "not erased");
    text.text = "ab";
    text.textColor = 0x00FFFF;
    display.clearOps();
    // Without erase, only the text op is recorded, now 16 wide for "ab", so nothing paints over
    // the old "cdef"; with erase, a fill comes first.
    memory.invalidate(text.handle, erase);
    ASSERT_TRUE(pump());
    const std::vector<DrawOp> ops = display.opsOf(text.handle);
    ASSERT_EQ(ops.size(), erase ? 2u : 1u);
    EXPECT_EQ(ops.front().op, erase ? DrawOpKind::fill : DrawOpKind::text);
    EXPECT_EQ(ops.back().rect, (Rect{0, 0, 16, 16}));
    EXPECT_EQ(ops.back().color, 0x00FFFFu);
  }
}

TEST_F(WidgetTest, DrawStringMeasuresTheWholeTextButDrawsCountBytes) {
  struct Case {
    bool rightAligned;
    std::size_t count;
    std::vector<Rect> cells;
  };
  // Left-aligned cells start at 5, 1, so two bytes span 5 to 21. Right-aligned, the whole six-byte
  // text (48 wide) is placed against the right edge 100, and its first two bytes are drawn at 52
  // to 68. A count of 99 is cut to the six bytes, 5 to 53, and a count of 0 draws nothing.
  const std::vector<Case> cases = {
      {false, 2, {{5, 1, 21, 17}}},
      {true, 2, {{100 - 48, 1, 100 - 32, 17}}},
      {false, 0, {}},
      {true, 0, {}},
      {false, 99, {{5, 1, 53, 17}}},  // never past the end of the text
  };
  StringWindow window;
  window.text = "abcdef";
  window.createChild(spy, 3, 0x191919, "string", panel.handle, panel.handle, 0, 0, 100, 20);
  memory.showWindow(window.handle, kShowShow);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rightAligned << " " << c.count);
    window.alignRight = c.rightAligned;
    window.count = c.count;
    display.clearOps();
    // Each case repaints without erase using its settings, and only text ops are compared; each is
    // expected to carry 0x222222 as its colour and 0x111111 as its second colour.
    memory.invalidate(window.handle, false);
    ASSERT_TRUE(pump());
    std::vector<Rect> cells;
    for (const DrawOp& op : opsOfKind(display.opsOf(window.handle), DrawOpKind::text)) {
      cells.push_back(op.rect);
      EXPECT_EQ(op.color, 0x222222u);
      EXPECT_EQ(op.second, 0x111111u);
    }
    EXPECT_EQ(cells, c.cells);
  }
}

}  // namespace
