/*
 * Tests of the panel's live display. Each test starts the PanelTest fixture, sets fields of the
 * shared state and calls refresh. It then checks both the text or colour a UI_Text holds and what
 * the fake display actually drew. The cases cover fixed-point text with separate sign displays,
 * values that are not finite, the cyan walking highlight, greyed speeds, a hidden panel,
 * repainting only what changed, wiping a box before narrower text, and when numbers, states and
 * commands show. start() comes before refresh, except that state meant to be shown by start itself
 * is set first.
 */
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "panel_fixture.h"

namespace {

// Written into state fields to see how the formatting spells values that are not finite.
constexpr float kInfinity = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST_F(PanelTest, ShowsEveryValueAsFixedPointTextWithSignsBesideAbsoluteValues) {
  start();
  // Only the first and last of the eight loads carry non-zero values, so both ends of each array
  // are checked.
  state.load = {12.5f, 0, 0, 0, 0, 0, 0, 3.25f};
  state.loadMax = {100, 200, 200, 200, 200, 200, 200, 0};
  state.leftAverage = 0.04f;
  state.rightAverage = 1.5f;
  state.motionLevel = -0.125f;
  state.headingX = -0.25f;
  state.headingY = 0.0f;
  state.headingAngle = -135.5f;
  state.thresholdL = -120;
  state.thresholdFL = 10;  // shown beside the fixed "-" all the same
  state.thresholdFR = 45;
  state.thresholdR = 120;
  state.walkFThreshold = 0.04f;
  state.walkSpeedFB = 0.25f;
  state.walkSpeedLR = 0.08f;
  state.rotationSpeed = 0.05f;
  state.numStep = 42;

  // A single refresh after all the fields are set must bring every display below up to date.
  refresh();

  // The headings and the angle have a sign display beside an absolute value, so -135.5 shows as
  // "-" and "135.500000", and 0.0 shows "+". thresholdL and thresholdFL show their absolute value
  // next to a "-" label whatever the stored sign. numStep is an integer with no decimals.
  const struct {
    const UI_Text& display;
    const char* text;
  } expected[] = {
      {panel->loadText[0], "12.500000"},
      {panel->loadText[7], "3.250000"},
      {panel->loadMaxText[0], "100.000000"},
      {panel->loadMaxText[7], "0.000000"},
      {panel->loadSlashLabel[3], "/"},
      {panel->leftAverageText, "0.040000"},
      {panel->rightAverageText, "1.500000"},
      {panel->leftSideText, "0.040000"},
      {panel->rightSideText, "1.500000"},
      {panel->motionLevelText, "-0.125000"},
      {panel->headingXSignText, "-"},
      {panel->headingXText, "0.250000"},
      {panel->headingYSignText, "+"},
      {panel->headingYText, "0.000000"},
      {panel->angleSignText, "-"},
      {panel->angleText, "135.500000"},
      {panel->thresholdLSignLabel, "-"},
      {panel->thresholdLText, "120.000000"},
      {panel->thresholdFLSignLabel, "-"},
      {panel->thresholdFLText, "10.000000"},
      {panel->thresholdFRText, "45.000000"},
      {panel->thresholdRText, "120.000000"},
      {panel->walkFThresholdText, "0.040000"},
      {panel->walkSpeedFBText, "0.250000"},
      {panel->walkSpeedLRText, "0.080000"},
      {panel->rotationSpeedText, "0.050000"},
      {panel->numStepText, "42"},
  };
  // Each display is checked twice: the stored text, and the last text drawn into its window. A
  // display whose text changed but was never repainted fails the second check.
  for (const auto& e : expected) {
    EXPECT_EQ(e.display.text, e.text);
    EXPECT_EQ(drawnText(e.display), e.text);
  }
  // The count sits against the right edge of its box, in the 80-pixel font.
  const auto steps = textOps(panel->numStepText.handle);
  // A right edge of 280 and a font height of 80 match the 280 by 80 box wiped in the commands
  // tests.
  EXPECT_EQ(steps.back().rect.right, 280);
  EXPECT_EQ(steps.back().fontHeight, 80);
}

// The %f conversion writes infinity and NaN in lower case. NaN and -0 keep their sign bit, and
// that bit decides the separate sign display.
TEST_F(PanelTest, ShowsValuesThatAreNotFiniteAsThePrintfConversionSpellsThem) {
  start();
  state.leftAverage = kInfinity;
  state.rightAverage = kNaN;
  state.motionLevel = -kInfinity;
  state.headingX = kNaN;
  // A NaN with its sign bit set gets a "-" sign display, while the value display still reads
  // "nan".
  state.headingY = -kNaN;
  state.headingAngle = -kInfinity;
  // loadMax has no sign display, so negative zero shows its minus inside the text.
  state.loadMax[2] = -0.0f;
  // A negative step count is printed as a signed integer.
  state.numStep = -3;
  refresh();

  EXPECT_EQ(panel->leftAverageText.text, "inf");
  EXPECT_EQ(panel->rightAverageText.text, "nan");
  EXPECT_EQ(panel->motionLevelText.text, "-inf");
  EXPECT_EQ(panel->headingXSignText.text, "-");
  EXPECT_EQ(panel->headingXText.text, "nan");
  EXPECT_EQ(panel->headingYSignText.text, "-");
  EXPECT_EQ(panel->headingYText.text, "nan");
  EXPECT_EQ(panel->angleSignText.text, "-");
  EXPECT_EQ(panel->angleText.text, "inf");
  EXPECT_EQ(panel->loadMaxText[2].text, "-0.000000");
  EXPECT_EQ(panel->numStepText.text, "-3");
}

// One row per refresh: the walking flag, whether device input counts as live, which sides are
// armed, and the colours expected for the loads and for each side text.
struct WalkingCase {
  std::int32_t walking;
  bool inputLive;
  bool leftArmed;
  bool rightArmed;
  Color loads;
  Color leftSide;
  Color rightSide;
};

// Only walking == 1 with live input counts as walking, so 0 and 2 both leave every load display
// white. The side texts follow their armed flag only while walking, and the averages stay white
// throughout.
TEST_F(PanelTest, WalkingTurnsTheLoadsCyanAndTheArmedSidesToo) {
  start();
  const WalkingCase cases[] = {
      {1, true, true, false, kCyan, kCyan, kWhite},
      {1, true, false, true, kCyan, kWhite, kCyan},
      {0, true, true, true, kWhite, kWhite, kWhite},
      {2, true, true, true, kWhite, kWhite, kWhite},
      // A stalled or lost device: its last walking flag shows nothing.
      {1, false, true, true, kWhite, kWhite, kWhite},
  };
  for (const WalkingCase& c : cases) {
    state.walking = c.walking;
    state.leftArmed = c.leftArmed;
    state.rightArmed = c.rightArmed;
    // The argument says whether device input is live. Passing false stands for a stalled or lost
    // device.
    refresh(c.inputLive);
    // Each of the eight loads has three displays: the value, the slash and the maximum. All three
    // share the colour.
    for (int i = 0; i < 8; ++i) {
      for (const UI_Text* display :
           {&panel->loadText[i], &panel->loadSlashLabel[i], &panel->loadMaxText[i]}) {
        EXPECT_EQ(display->textColor, c.loads) << "walking " << c.walking;
        EXPECT_EQ(drawnColor(*display), c.loads) << "walking " << c.walking;
      }
    }
    EXPECT_EQ(drawnColor(panel->leftSideText), c.leftSide) << "walking " << c.walking;
    EXPECT_EQ(drawnColor(panel->rightSideText), c.rightSide) << "walking " << c.walking;
    EXPECT_EQ(drawnColor(panel->leftAverageText), kWhite);
    EXPECT_EQ(drawnColor(panel->rightAverageText), kWhite);
  }
}

// One mode pair and the colour expected for the walk-speed displays and for the rotation-speed
// displays.
struct ModeCase {
  std::int32_t appMode;
  std::int32_t moveMode;
  Color walkSpeeds;
  Color rotationSpeed;
};

// Walk speeds are white only in VR mode, so app mode 2 greys them like desktop. Rotation speed is
// grey only for the exact pair desktop plus side step.
TEST_F(PanelTest, SpeedsWhoseButtonsHaveNoEffectTurnGrey) {
  start();
  const ModeCase cases[] = {
      {kAppModeDesktop, kMoveModeSideStep, kGrey, kGrey},
      {kAppModeDesktop, kMoveModeTurn, kGrey, kWhite},
      {kAppModeVr, kMoveModeSideStep, kWhite, kWhite},
      {kAppModeVr, kMoveModeTurn, kWhite, kWhite},
      {2, kMoveModeSideStep, kGrey, kWhite},
  };
  for (const ModeCase& c : cases) {
    state.appMode = c.appMode;
    state.moveMode = c.moveMode;
    refresh();
    for (const UI_Text* display : {&panel->walkSpeedFBLabel, &panel->walkSpeedFBText,
                                   &panel->walkSpeedLRLabel, &panel->walkSpeedLRText}) {
      EXPECT_EQ(drawnColor(*display), c.walkSpeeds) << c.appMode << "/" << c.moveMode;
    }
    for (const UI_Text* display : {&panel->rotationSpeedLabel, &panel->rotationSpeedText}) {
      EXPECT_EQ(drawnColor(*display), c.rotationSpeed) << c.appMode << "/" << c.moveMode;
    }
  }
}

// Closing hides the panel. After that, refresh neither updates stored text or colours nor draws
// anything, and the old values stay: headingX still reads 0.000000.
TEST_F(PanelTest, AHiddenPanelChangesNothingAndCatchesUpOnceShownAgain) {
  start();
  refresh();
  fake.windows.closeRequested(panel->handle);
  pump();
  fake.display.clearOps();

  state.headingX = 0.5f;
  state.walking = 1;
  state.numStep = 99;
  refresh();
  EXPECT_EQ(panel->headingXText.text, "0.000000");
  EXPECT_EQ(panel->loadText[0].textColor, kWhite);
  EXPECT_EQ(panel->numStepText.text, "0");
  EXPECT_TRUE(fake.display.ops().empty());

  // A left click on the tray shows the panel, and the next refresh draws the state as it stands
  // now.
  trayClick(kMessageLeftButtonDown);
  refresh();
  EXPECT_EQ(drawnText(panel->headingXText), "0.500000");
  EXPECT_EQ(drawnColor(panel->loadText[0]), kCyan);
  EXPECT_EQ(drawnText(panel->numStepText), "99");
}

// A refresh that finds nothing new draws nothing.
TEST_F(PanelTest, RepaintsOnlyTheDisplaysThatChanged) {
  start();
  refresh();
  fake.display.clearOps();

  refresh();
  EXPECT_TRUE(fake.display.ops().empty());

  // Only the headingX value window and the walkSpeedFB window may receive draw operations.
  // Collecting windows into a set ignores how many operations each one got.
  state.headingX = 0.75f;  // same sign: only the value display changes
  state.walkSpeedFB = 0.5f;
  refresh();
  std::set<WindowHandle> painted;
  for (const DrawOp& op : fake.display.ops()) {
    painted.insert(op.window);
  }
  EXPECT_EQ(painted,
            (std::set<WindowHandle>{panel->headingXText.handle, panel->walkSpeedFBText.handle}));
}

// A text narrower than the one it replaces, shown by the live display or by a command: the
// display's whole box is wiped in the panel colour first, so nothing of the old text stays.
struct NarrowerTextCase {
  // Also used as the name of the generated test.
  const char* name;
  std::function<void(WalkState&)> before;  // the state the old text shows
  UI_Button UIEx::*button;                 // the command that changes it; none: the display
  std::function<void(WalkState&)> change;  // what changes for the display
  // Pointer to the member display whose box must be wiped.
  UI_Text UIEx::*display;
  // The text that must be drawn last into that display.
  const char* text;
};

// Each case starts from a wider text and ends on a narrower one: a sign, a 5-digit count going to
// 1 digit, a 7-digit count reset to "0", and port 10 going down to 9.
const NarrowerTextCase kNarrowerTextCases[] = {
    // "-" is narrower than the "+" it replaces.
    {"Sign", [](WalkState& s) { s.headingX = 0.5f; }, nullptr,
     [](WalkState& s) { s.headingX = -0.5f; }, &UIEx::headingXSignText, "-"},
    // A settings file with a smaller count was loaded.
    {"StepCount", [](WalkState& s) { s.numStep = 12345; }, nullptr,
     [](WalkState& s) { s.numStep = 7; }, &UIEx::numStepText, "7"},
    {"StepCountReset", [](WalkState& s) { s.numStep = 1234567; }, &UIEx::numStepResetButton,
     nullptr, &UIEx::numStepText, "0"},
    {"PortNumber", [](WalkState& s) { s.comID = 10; }, &UIEx::comDownButton, nullptr,
     &UIEx::comIDText, "9"},
};

// Runs the wipe check once per entry of kNarrowerTextCases, on top of the PanelTest fixture.
class NarrowerText : public PanelTest, public ::testing::WithParamInterface<NarrowerTextCase> {};

// before runs ahead of start so the wide text is what start draws. The narrower text then comes
// either from a button click or from a state change followed by a refresh.
TEST_P(NarrowerText, IsPaintedOnAWipedBox) {
  const NarrowerTextCase& c = GetParam();
  c.before(state);
  start();
  refresh();
  fake.display.clearOps();

  if (c.button != nullptr) {
    click((*panel).*c.button);
  } else {
    c.change(state);
    refresh();
  }

  const UI_Text& display = (*panel).*c.display;
  const auto ops = fake.display.opsOf(display.handle);
  // There must be at least a wipe and a text draw. The first operation fills the whole client rect
  // in the panel colour, and the last draws the new text.
  ASSERT_GE(ops.size(), 2u);
  EXPECT_EQ(ops.front().op, DrawOpKind::fill);
  EXPECT_EQ(ops.front().color, kPanelColor);
  EXPECT_EQ(ops.front().rect, fake.windows.clientRect(display.handle));
  EXPECT_EQ(ops.back().text, c.text);
}

// The case name becomes the test name suffix.
INSTANTIATE_TEST_SUITE_P(Displays, NarrowerText, ::testing::ValuesIn(kNarrowerTextCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A device changes the numbers on every frame; they show at most once a reading period, the
// newest each time. A change of state shows at the next screen frame, and what a command or a
// lost device changes shows at once.
TEST_F(PanelTest, NumbersShowAtMostOnceAReadingPeriodStatesOnceAScreenFrameCommandsAtOnce) {
  // The first refresh shows the numbers and starts both the number period and the repaint period.
  start();
  refresh();
  // Advances the fake clock by ms and refreshes with live input at the new time.
  const auto refreshAfter = [&](std::int64_t ms) {
    fake.sleeper.advance(ms);
    panel->refreshPanel(true, fake.sleeper.nowMilliseconds());
  };

  state.headingX = 0.5f;
  // A whole screen frame has passed, but the number period has not, so headingX still shows its
  // old value.
  refreshAfter(kRepaintPeriodMs);
  EXPECT_EQ(drawnText(panel->headingXText), "0.000000");
  state.headingX = 0.75f;
  // This brings the clock to one millisecond short of kNumberPeriodMs after the first showing. 0.5
  // is never drawn; only the newest value can appear.
  refreshAfter(UIEx::kNumberPeriodMs - kRepaintPeriodMs - 1);
  EXPECT_EQ(drawnText(panel->headingXText), "0.000000");
  // The period is complete, so the newest value, 0.75, is drawn.
  refreshAfter(1);
  EXPECT_EQ(drawnText(panel->headingXText), "0.750000");

  // Walking starts a screen frame after the last showing: the colour and the newest numbers.
  state.headingX = 0.5f;
  // Walking starts one screen frame after the last showing. One millisecond early nothing changes.
  // On the frame, the colour changes and the newest headingX comes with it, ahead of the number
  // period.
  state.walking = 1;
  refreshAfter(kRepaintPeriodMs - 1);
  EXPECT_EQ(drawnColor(panel->loadText[0]), kWhite);
  refreshAfter(1);
  EXPECT_EQ(drawnColor(panel->loadText[0]), kCyan);
  EXPECT_EQ(drawnText(panel->headingXText), "0.500000");
  // The step count shows one screen frame later.
  state.numStep = 1;
  refreshAfter(kRepaintPeriodMs);
  EXPECT_EQ(drawnText(panel->numStepText), "1");

  state.headingX = 0.25f;
  // A command redraws at once: a refresh at the same clock time already shows the new heading.
  click(panel->moveModeButton);
  panel->refreshPanel(true, fake.sleeper.nowMilliseconds());
  EXPECT_EQ(drawnText(panel->headingXText), "0.250000");

  state.headingX = 0.125f;
  // Losing or changing the connection likewise lets the very next refresh show the newest numbers.
  panel->showConnection();
  panel->refreshPanel(true, fake.sleeper.nowMilliseconds());
  EXPECT_EQ(drawnText(panel->headingXText), "0.125000");
}

}  // namespace
