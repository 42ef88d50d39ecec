// The graph window on the fake platform: what it draws, as data.

#include "graph/graph_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "graph/graph_painter.h"
#include "locomotion/walk_state.h"
#include "output/walk_intent.h"
#include "platform/fake/fake_platform.h"
#include "platform/window_messages.h"
#include "resources/resources.h"
#include "sensor/stream_tap.h"
#include "settings/settings_file.h"

namespace {

using namespace graph_colors;

class GraphWindowTest : public ::testing::Test {
 protected:
  GraphWindowTest() {
    loadSettingsFromText(state, "");
    mainWindow.create(fake.windows, kIconResource, kCursorArrow, 0, "win", "Veltrad",
                      kStyleCaption | kStyleSystemMenu | kStyleMinimizeBox, 100, 50, 440, 475);
    graph.createWindow(mainWindow.handle);
  }

  // Shows the window and lets a screen frame pass, then refreshes as the main loop does.
  std::vector<DrawOp> paint() {
    fake.sleeper.advance(kRepaintPeriodMs);
    fake.display.clearOps();
    graph.refreshGraph(fake.sleeper.nowMilliseconds());
    return fake.display.opsOf(graph.handle);
  }

  // One device frame every 40 ms, `count` of them, each made by `change` from the last.
  template <typename Change>
  void stream(int count, Change change) {
    for (int i = 0; i < count; ++i) {
      change(i, state);
      fake.sleeper.advance(40);
      intent.step(state, true, true, fake.sleeper.nowMilliseconds());
      graph.observePass(true, false, fake.sleeper.nowMilliseconds());
    }
  }

  // The fill of `color` that spans the whole width of `plot`: a threshold line.
  static std::optional<Rect> lineIn(const std::vector<DrawOp>& ops, const Rect& plot, Color color) {
    for (const DrawOp& op : ops) {
      if (op.op == DrawOpKind::fill && op.color == color && op.rect.left == plot.left &&
          op.rect.right == plot.right && op.rect.height() == 1) {
        return op.rect;
      }
    }
    return std::nullopt;
  }

  // Whether a one-pixel column of `color` at `column` covers `row`: a trace passes there.
  static bool traceCovers(const std::vector<DrawOp>& ops, Color color, int column, int row) {
    for (const DrawOp& op : ops) {
      if (op.op == DrawOpKind::fill && op.color == color && op.rect.left == column &&
          op.rect.width() == 1 && op.rect.top <= row && row < op.rect.bottom) {
        return true;
      }
    }
    return false;
  }

  PlatformFake fake;
  Platform platform = fake.platform();
  WalkState state;
  StreamTap tap;
  WalkIntent intent;
  UI_Window mainWindow;
  GraphWindow graph{platform, state, tap, intent};
  const GraphLayout layout = graphLayout(kGraphClientSize);
};

TEST_F(GraphWindowTest, OpensWithTheTitleAndSizeAndDrawsNothingWhileHidden) {
  EXPECT_TRUE(paint().empty());
  graph.showGraph();
  const SurfaceFake* surface = fake.display.surfaceOf(graph.handle);
  ASSERT_NE(surface, nullptr);
  EXPECT_EQ(surface->title(), "Veltrad グラフ");
  EXPECT_TRUE(surface->visible());
  const Rect client = fake.windows.clientRect(graph.handle);
  EXPECT_EQ(client.width(), kGraphClientSize.width);
  EXPECT_EQ(client.height(), kGraphClientSize.height);
  EXPECT_FALSE(paint().empty());
  EXPECT_TRUE(paint().empty()) << "nothing changed: no paint";

  fake.windows.sendMessage(graph.handle, kMessageClose, 0, 0);
  EXPECT_FALSE(surface->visible()) << "the close box hides it";
  stream(5, [](int, WalkState& s) { s.motionLevel += 0.01f; });
  EXPECT_TRUE(paint().empty());
}

// Beside the main window wherever it stands, with the frame the system gave the main window.
TEST_F(GraphWindowTest, StandsBesideTheMainWindow) {
  const Rect main = fake.windows.windowRect(mainWindow.handle);
  const Rect outer = fake.windows.windowRect(graph.handle);
  EXPECT_EQ(outer.left, main.right + 8);
  EXPECT_EQ(outer.top, main.top);
  EXPECT_EQ(outer.width() - kGraphClientSize.width,
            main.width() - fake.windows.clientRect(mainWindow.handle).width());
}

// Whatever the graph shows beside the history repaints it when it changes, each on its own.
TEST_F(GraphWindowTest, EachChangeOfWhatItShowsRepaints) {
  state.moveFrontKeyCode = 0;
  state.moveBackKeyCode = 1;
  graph.showGraph();
  ASSERT_FALSE(paint().empty());
  const std::vector<std::pair<std::string, std::function<void()>>> changes = {
      {"threshold", [&] { state.walkFThreshold += 0.125f; }},
      {"movement mode", [&] { state.moveMode = 1 - state.moveMode; }},
      // The same sum of the codes as before, front and back taken apart.
      {"keys",
       [&] {
         state.moveFrontKeyCode = 256;
         state.moveBackKeyCode = 0;
       }},
      {"steps", [&] { ++state.numStep; }},
      {"profile", [&] { graph.showProfile("game"); }},
  };
  for (const auto& [what, change] : changes) {
    change();
    EXPECT_FALSE(paint().empty()) << what;
    EXPECT_TRUE(paint().empty()) << what << ": repainted with nothing new";
  }
}

// Fills of `color` inside `rows` of the motion plot.
int fillsIn(const std::vector<DrawOp>& ops, Color color, int top, int bottom) {
  return static_cast<int>(std::count_if(ops.begin(), ops.end(), [&](const DrawOp& op) {
    return op.op == DrawOpKind::fill && op.color == color && op.rect.top >= top &&
           op.rect.bottom <= bottom && op.rect.width() > 1;
  }));
}

// The walking flag's band above, the intent's below, and a strip per foot on the platform.
TEST_F(GraphWindowTest, TheFlagTheIntentAndEachFootHaveTheirOwnBand) {
  graph.showGraph();
  const Rect& plot = layout.motionPlot;
  const int middle = (plot.top + plot.bottom) / 2;
  intent.setModel(MovementModel::kFlag);
  // Standing on the left foot only, the flag down: the left foot's strip, no band.
  stream(10, [](int, WalkState& s) { s.load = {50, 50, 50, 50, 0, 0, 0, 0}; });
  std::vector<DrawOp> ops = paint();
  EXPECT_EQ(fillsIn(ops, kLeftAverage, plot.bottom - 7, plot.bottom - 4), 1);
  EXPECT_EQ(fillsIn(ops, kRightAverage, plot.bottom - 3, plot.bottom), 0);
  EXPECT_EQ(fillsIn(ops, kWalkingBand, plot.top, middle), 0);
  EXPECT_EQ(fillsIn(ops, kIntentBand, middle, plot.bottom), 0);
  // The flag up: the flag's band above and, as the flag model follows it, the intent's below.
  stream(10, [](int, WalkState& s) { s.walking = 1; });
  ops = paint();
  EXPECT_EQ(fillsIn(ops, kWalkingBand, plot.top, middle), 1);
  EXPECT_EQ(fillsIn(ops, kIntentBand, middle, plot.bottom - 8), 1);
}

// The window's mouse tracking reaches it as commands (its id, -1, plus the event): a drag with
// either button over the background neither starts nor stops a recording.
TEST_F(GraphWindowTest, ADragOverTheBackgroundLeavesTheRecorderIdle) {
  graph.showGraph();
  for (const auto& [down, up] : {std::pair{kMessageRightButtonDown, kMessageRightButtonUp},
                                 std::pair{kMessageLeftButtonDown, kMessageLeftButtonUp}}) {
    fake.windows.sendMessage(graph.handle, down, 0, 0);
    for (int step = 0; step < 3; ++step) {
      fake.windows.sendMessage(graph.handle, kMessageMouseMove, 0, 0);
    }
    fake.windows.sendMessage(graph.handle, up, 0, 0);
  }
  EXPECT_EQ(graph.recorder.state(), StreamRecorder::State::kIdle);
  EXPECT_EQ(graph.recorder.fileName(), "");
}

TEST_F(GraphWindowTest, TheThresholdLineFollowsWalkFThreshold) {
  graph.showGraph();
  int lastRow = layout.motionPlot.bottom;
  // Up to a level of 0.1 the scale ends at 0.1.
  for (const float threshold : {0.0f, 0.02f, 0.04f, 0.05f, 0.08f, 0.099f}) {
    SCOPED_TRACE(threshold);
    // As the panel's "+" changes it: shown with the next refresh.
    state.walkFThreshold = threshold;
    const auto line = lineIn(paint(), layout.motionPlot, kThreshold);
    ASSERT_TRUE(line.has_value());
    const int expected =
        layout.motionPlot.top +
        static_cast<int>(std::lround((0.1 - threshold) / 0.1 * (layout.motionPlot.height() - 1)));
    EXPECT_EQ(line->top, expected);
    EXPECT_LE(line->top, lastRow);
    lastRow = line->top;
  }
}

// The scale follows most frames: one jolt runs off the top instead of flattening the walk, while
// a walk that moves more gets a larger scale.
TEST_F(GraphWindowTest, TheMotionScaleFollowsMostFramesNotAJolt) {
  state.walkFThreshold = 0.04f;
  stream(100, [](int i, WalkState& s) { s.motionLevel = i == 50 ? 3.0f : 0.08f; });
  EXPECT_EQ(motionScaleTop(graph.history, state.walkFThreshold), 0.1);
  stream(100, [](int, WalkState& s) { s.motionLevel = 0.3f; });
  EXPECT_EQ(motionScaleTop(graph.history, state.walkFThreshold), 0.5);
  EXPECT_EQ(motionScaleTop(WalkHistory(), 0.3f), 0.5) << "the threshold always shows";
}

TEST_F(GraphWindowTest, TheHeadingThresholdsAreLinesAtTheirAngles) {
  graph.showGraph();
  state.thresholdL = -150.0f;
  state.thresholdFL = -30.0f;
  state.thresholdFR = 60.0f;
  state.thresholdR = 90.0f;
  const std::vector<DrawOp> ops = paint();
  std::vector<int> rows;
  for (const DrawOp& op : ops) {
    if (op.op == DrawOpKind::fill && op.color == kThreshold &&
        op.rect.left == layout.headingPlot.left && op.rect.height() == 1 &&
        layout.headingPlot.contains({op.rect.left, op.rect.top})) {
      rows.push_back(op.rect.top);
    }
  }
  std::vector<int> expected;
  for (const double angle : {-150.0, -30.0, 60.0, 90.0}) {
    expected.push_back(plotRow(layout.headingPlot, angle, -180.0, 180.0));
  }
  EXPECT_EQ(rows, expected);
}

TEST_F(GraphWindowTest, TracesFollowAScriptedStream) {
  graph.showGraph();
  state.walkFThreshold = 0.05f;
  // 12 s of frames: the motion level a sawtooth, the heading turning from -170 to 170 degrees,
  // the left average rising; walking while the level is above the threshold.
  stream(300, [](int i, WalkState& s) {
    s.motionLevel = 0.01f * static_cast<float>(i % 10);
    s.walking = s.motionLevel > s.walkFThreshold ? 1 : 0;
    s.headingAngle = -170.0f + static_cast<float>(i) * (340.0f / 299.0f);
    s.leftAverage = static_cast<float>(i) / 100.0f;
  });
  const std::vector<DrawOp> ops = paint();
  const Rect& motion = layout.motionPlot;
  const int newest = motion.right - 1;
  EXPECT_TRUE(traceCovers(ops, kMotion, newest, plotRow(motion, 0.09, 0.0, 0.1)));
  // 5 s back (125 frames) lies half a plot to the left: frame 174, level 0.04.
  const int fiveSecondsBack =
      motion.right - 1 - static_cast<int>(std::lround(0.5 * (motion.width() - 1)));
  EXPECT_TRUE(traceCovers(ops, kMotion, fiveSecondsBack, plotRow(motion, 0.04, 0.0, 0.1)));
  EXPECT_FALSE(traceCovers(ops, kMotion, fiveSecondsBack, plotRow(motion, 0.09, 0.0, 0.1)));

  const Rect& heading = layout.headingPlot;
  EXPECT_TRUE(traceCovers(ops, kHeading, heading.right - 1, plotRow(heading, 170.0, -180, 180)));
  EXPECT_TRUE(traceCovers(ops, kLeftAverage, layout.balancePlot.right - 1,
                          plotRow(layout.balancePlot, 2.99, -5.0, 5.0)));
  // Nothing older than 10 s: the trace starts at the left edge and stays inside.
  for (const DrawOp& op : ops) {
    if (op.op == DrawOpKind::fill && op.color == kMotion) {
      EXPECT_GE(op.rect.left, motion.left);
      EXPECT_LE(op.rect.right, motion.right);
    }
  }
  // The walking flag's band in the upper half, behind the frames above the threshold.
  bool band = false;
  for (const DrawOp& op : ops) {
    band =
        band || (op.op == DrawOpKind::fill && op.color == kWalkingBand &&
                 op.rect.top == motion.top && op.rect.bottom == (motion.top + motion.bottom) / 2);
  }
  EXPECT_TRUE(band);
}

TEST_F(GraphWindowTest, StepsAreMarkedWhereTheTotalRose) {
  graph.showGraph();
  stream(50, [](int i, WalkState& s) {
    s.walking = 1;
    s.numStep = i / 10;  // a step every 10th frame
  });
  int marks = 0;
  for (const DrawOp& op : paint()) {
    marks += op.op == DrawOpKind::fill && op.color == kStep &&
             op.rect.top == layout.motionPlot.top && op.rect.width() == 1;
  }
  EXPECT_EQ(marks, 4);
}

TEST_F(GraphWindowTest, EveryLabelFitsItsBox) {
  graph.showGraph();
  // Values as wide as they come: huge, negative, not a number; keys without a letter.
  state.motionLevel = 123456789.0f;
  state.walkFThreshold = 1.0f;
  state.headingAngle = -179.99f;
  state.thresholdL = -1e30f;
  state.thresholdFL = std::nanf("");
  state.thresholdR = 1e30f;
  state.leftAverage = -1e20f;
  state.rightAverage = 1e20f;
  state.frontBackMean = std::nanf("");
  state.numStep = -2147483647 - 1;
  state.appMode = kAppModeDesktop;
  state.moveMode = kMoveModeTurn;
  state.moveFrontKeyCode = 0xBA;
  state.moveLeftKeyCode = 0xDE;
  stream(3, [](int, WalkState&) {});
  const std::vector<DrawOp> ops = paint();
  const Rect client{0, 0, kGraphClientSize.width, kGraphClientSize.height};
  const Rect boxes[] = {layout.status,       layout.motionTitle,  layout.motionValues,
                        layout.headingTitle, layout.headingPlot,  layout.headingValues,
                        layout.balanceTitle, layout.balanceValues};
  int texts = 0;
  for (const DrawOp& op : ops) {
    if (op.op != DrawOpKind::text) {
      continue;
    }
    ++texts;
    SCOPED_TRACE(op.text);
    EXPECT_EQ(op.rect.intersect(client), op.rect) << "inside the window";
    // A text starting in a box ends in it.
    for (const Rect& box : boxes) {
      if (box.contains({op.rect.left, op.rect.top})) {
        EXPECT_LE(op.rect.right, box.right);
      }
    }
    EXPECT_FALSE(op.rect.intersect(layout.motionPlot).width() > 0 &&
                 op.rect.intersect(layout.motionPlot).height() > 0)
        << "no text over the motion plot";
  }
  EXPECT_GE(texts, 20);
}

}  // namespace
