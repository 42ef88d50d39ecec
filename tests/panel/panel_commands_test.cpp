/*
 * Tests of the panel's buttons and commands. Most cases come from a table: set a starting state,
 * click one button some number of times, and compare every observable setting bit for bit with the
 * expected state. Where a case names a label, its stored and drawn text are checked too. The
 * remaining tests cover calibration with no port open, wiping long numbers, a press released
 * outside its button, command ids with no button, and connecting to a fake serial port.
 */
#include <bit>
#include <cstdint>
#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "panel_fixture.h"
#include "platform/fake/fake_serial_port.h"
#include "sensor/serial_reader.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr std::int32_t kInt32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kInt32Min = std::numeric_limits<std::int32_t>::min();

// One step as the panel takes it: in double precision, stored as float.
float stepped(float value, double by) {
  return static_cast<float>(static_cast<double>(value) + by);
}

// What a command may change, bit for bit (NaN equals NaN, 0 differs from -0).
std::vector<std::uint32_t> observable(const WalkState& s, const std::array<float, 8>& zero) {
  // Integers are pushed as their 32-bit patterns, and floats as their raw bits.
  std::vector<std::uint32_t> bits;
  auto add = [&](float value) { bits.push_back(std::bit_cast<std::uint32_t>(value)); };
  auto addInt = [&](std::int32_t value) { bits.push_back(static_cast<std::uint32_t>(value)); };
  addInt(s.comID);
  addInt(s.autoCalibration);
  add(s.walkFThreshold);
  add(s.thresholdFL);
  add(s.thresholdFR);
  add(s.thresholdL);
  add(s.thresholdR);
  add(s.walkSpeedFB);
  add(s.walkSpeedLR);
  add(s.rotationSpeed);
  addInt(s.appMode);
  addInt(s.moveMode);
  addInt(s.moveFrontKeyCode);
  addInt(s.moveBackKeyCode);
  addInt(s.moveLeftKeyCode);
  addInt(s.moveRightKeyCode);
  // Load maxima come next, then the step count, then the eight zero offsets.
  for (float max : s.loadMax) {
    add(max);
  }
  addInt(s.numStep);
  for (float offset : zero) {
    add(offset);
  }
  return bits;
}

using Change = std::function<void(WalkState&, std::array<float, 8>& zero)>;

// One table row: the button, how often to click it, the starting state, the expected change and an
// optional label to check.
struct CommandCase {
  const char* name;
  UI_Button UIEx::*button;
  // Clicks are delivered one after another before anything is compared.
  int clicks;
  Change given;  // the state before the clicks (on top of the default settings)
  Change then;   // what the clicks change; nothing else may change
  // A member pointer to the label to check. nullptr skips the label check.
  UI_Text UIEx::*label = nullptr;
  const char* labelText = "";
  bool connected = false;  // a device is connected and streaming
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const CommandCase& c, std::ostream* out) {
  *out << c.name;
}

// Used both where a case needs no starting change and where the clicks must change nothing.
const Change kNothing = [](WalkState&, std::array<float, 8>&) {};

// Each helper returns a Change that sets a single field and ignores the zero offsets.
Change comID(std::int32_t value) {
  return [=](WalkState& s, auto&) { s.comID = value; };
}
Change appMode(std::int32_t value) {
  return [=](WalkState& s, auto&) { s.appMode = value; };
}
Change moveMode(std::int32_t value) {
  return [=](WalkState& s, auto&) { s.moveMode = value; };
}
Change autoCalibration(std::int32_t value) {
  return [=](WalkState& s, auto&) { s.autoCalibration = value; };
}
Change field(float WalkState::*member, float value) {
  return [=](WalkState& s, auto&) { s.*member = value; };
}
// Also sets the raw mode pair. The case names take appMode 0 as VR and 1 as desktop, and moveMode
// 1 as turning.
Change fieldInMode(float WalkState::*member, float value, std::int32_t app, std::int32_t move) {
  return [=](WalkState& s, auto&) {
    s.*member = value;
    s.appMode = app;
    s.moveMode = move;
  };
}

// The largest float below 1.0.
const float kJustBelowOne = 0x1.fffffep-1f;

// Port numbers step by one. Going up clamps at 256, so 300 and INT32_MAX both land on 256; going
// down clamps at 0, so INT32_MIN lands on 0. The mode and auto-calibration toggles treat every
// value other than the one that turns them on as off, so 5, -1 and 2 give back 0. The 0.01 steps
// are added in double: five clicks up from 0.95 give kJustBelowOne and six give 1.0. Down clicks
// reach exactly 0.0 and stay there, and a NaN threshold is left as is.
const CommandCase kCases[] = {
    {"ConnectToMissingPort", &UIEx::connectButton, 1, comID(9), kNothing, &UIEx::connectionText,
     "・・・未接続"},
    {"ComUp", &UIEx::comUpButton, 1, comID(3), comID(4), &UIEx::comIDText, "4"},
    {"ComUpStopsAt256", &UIEx::comUpButton, 1, comID(256), kNothing, &UIEx::comIDText, "256"},
    {"ComUpFrom300", &UIEx::comUpButton, 1, comID(300), comID(256), &UIEx::comIDText, "256"},
    {"ComUpFromLargest", &UIEx::comUpButton, 1, comID(kInt32Max), comID(256), &UIEx::comIDText,
     "256"},
    {"ComDown", &UIEx::comDownButton, 1, comID(10), comID(9), &UIEx::comIDText, "9"},
    {"ComDownStopsAt0", &UIEx::comDownButton, 1, comID(0), kNothing, &UIEx::comIDText, "0"},
    {"ComDownFrom300", &UIEx::comDownButton, 1, comID(300), comID(299), &UIEx::comIDText, "299"},
    {"ComDownFromSmallest", &UIEx::comDownButton, 1, comID(kInt32Min), comID(0), &UIEx::comIDText,
     "0"},
    {"AppModeOn", &UIEx::appModeButton, 1, appMode(0), appMode(1), &UIEx::appModeText,
     "デスクトップモード"},
    {"AppModeOff", &UIEx::appModeButton, 1, appMode(1), appMode(0), &UIEx::appModeText,
     "VRモード　　　　　　"},
    {"AppModeFive", &UIEx::appModeButton, 1, appMode(5), appMode(0), &UIEx::appModeText,
     "VRモード　　　　　　"},
    {"MoveModeOn", &UIEx::moveModeButton, 1, moveMode(0), moveMode(1), &UIEx::moveModeText,
     "前進・旋回モード　　"},
    {"MoveModeOff", &UIEx::moveModeButton, 1, moveMode(-1), moveMode(0), &UIEx::moveModeText,
     "前進・横歩きモード"},
    {"CalibrateWhileConnected", &UIEx::calibrateButton, 1, kNothing,
     [](WalkState&, std::array<float, 8>& zero) { zero = {10, 11, 12, 13, 14, 15, 16, 17}; },
     nullptr, "", true},
    {"ResetMax", &UIEx::resetMaxButton, 1, kNothing,
     [](WalkState& s, auto&) { s.loadMax.fill(0.0f); }},
    {"AutoCalibrationOn", &UIEx::autoCalibrationButton, 1, autoCalibration(0), autoCalibration(1),
     &UIEx::autoCalibrationText, "自動キャリブレーション：有効"},
    {"AutoCalibrationTwo", &UIEx::autoCalibrationButton, 1, autoCalibration(2), autoCalibration(0),
     &UIEx::autoCalibrationText, "自動キャリブレーション：無効"},
    {"ThresholdLUp", &UIEx::thresholdLUpButton, 1, field(&WalkState::thresholdL, -120),
     field(&WalkState::thresholdL, -119)},
    {"ThresholdLUpPastZero", &UIEx::thresholdLUpButton, 3, field(&WalkState::thresholdL, -1),
     field(&WalkState::thresholdL, 2)},
    {"ThresholdLDown", &UIEx::thresholdLDownButton, 1, field(&WalkState::thresholdL, -120),
     field(&WalkState::thresholdL, -121)},
    {"ThresholdFLUp", &UIEx::thresholdFLUpButton, 1, field(&WalkState::thresholdFL, -45),
     field(&WalkState::thresholdFL, -44)},
    {"ThresholdFLDown", &UIEx::thresholdFLDownButton, 2, field(&WalkState::thresholdFL, -45),
     field(&WalkState::thresholdFL, -47)},
    {"ThresholdFRUp", &UIEx::thresholdFRUpButton, 1, field(&WalkState::thresholdFR, 45.5f),
     field(&WalkState::thresholdFR, 46.5f)},
    {"ThresholdFRDown", &UIEx::thresholdFRDownButton, 1, field(&WalkState::thresholdFR, 45),
     field(&WalkState::thresholdFR, 44)},
    {"ThresholdRUp", &UIEx::thresholdRUpButton, 1, field(&WalkState::thresholdR, 120),
     field(&WalkState::thresholdR, 121)},
    {"ThresholdRDown", &UIEx::thresholdRDownButton, 1, field(&WalkState::thresholdR, 120),
     field(&WalkState::thresholdR, 119)},
    {"WalkFThresholdUp", &UIEx::walkFThresholdUpButton, 1, field(&WalkState::walkFThreshold, 0.04f),
     field(&WalkState::walkFThreshold, stepped(0.04f, 0.01))},
    {"WalkFThresholdFiveUpJustBelowOne", &UIEx::walkFThresholdUpButton, 5,
     field(&WalkState::walkFThreshold, 0.95f), field(&WalkState::walkFThreshold, kJustBelowOne)},
    {"WalkFThresholdSixUpIsOne", &UIEx::walkFThresholdUpButton, 6,
     field(&WalkState::walkFThreshold, 0.95f), field(&WalkState::walkFThreshold, 1.0f)},
    {"WalkFThresholdFourDownIsZero", &UIEx::walkFThresholdDownButton, 4,
     field(&WalkState::walkFThreshold, 0.04f), field(&WalkState::walkFThreshold, 0.0f)},
    {"WalkFThresholdStaysAtZero", &UIEx::walkFThresholdDownButton, 6,
     field(&WalkState::walkFThreshold, 0.04f), field(&WalkState::walkFThreshold, 0.0f)},
    {"WalkFThresholdNotANumberStays", &UIEx::walkFThresholdUpButton, 1,
     field(&WalkState::walkFThreshold, kNaN), kNothing},
    {"WalkSpeedFBUpInVrMode", &UIEx::walkSpeedFBUpButton, 1,
     fieldInMode(&WalkState::walkSpeedFB, 0.25f, 0, 1),
     field(&WalkState::walkSpeedFB, stepped(0.25f, 0.01))},
    {"WalkSpeedFBUpInDesktopMode", &UIEx::walkSpeedFBUpButton, 1,
     fieldInMode(&WalkState::walkSpeedFB, 0.25f, 1, 0), kNothing},
    {"WalkSpeedFBDownStopsAtZero", &UIEx::walkSpeedFBDownButton, 1,
     fieldInMode(&WalkState::walkSpeedFB, 0.005f, 0, 0), field(&WalkState::walkSpeedFB, 0.0f)},
    {"WalkSpeedFBDownInDesktopMode", &UIEx::walkSpeedFBDownButton, 1,
     fieldInMode(&WalkState::walkSpeedFB, 0.25f, 2, 0), kNothing},
    {"WalkSpeedLRUpStopsAtOne", &UIEx::walkSpeedLRUpButton, 1,
     fieldInMode(&WalkState::walkSpeedLR, 0.995f, 0, 0), field(&WalkState::walkSpeedLR, 1.0f)},
    {"WalkSpeedLRUpInDesktopMode", &UIEx::walkSpeedLRUpButton, 1,
     fieldInMode(&WalkState::walkSpeedLR, 0.08f, 1, 1), kNothing},
    {"WalkSpeedLRDownInVrMode", &UIEx::walkSpeedLRDownButton, 1,
     fieldInMode(&WalkState::walkSpeedLR, 0.08f, 0, 1),
     field(&WalkState::walkSpeedLR, stepped(0.08f, -0.01))},
    {"WalkSpeedLRDownInDesktopMode", &UIEx::walkSpeedLRDownButton, 1,
     fieldInMode(&WalkState::walkSpeedLR, 0.08f, 1, 1), kNothing},
    {"RotationSpeedUpWhenTurningByMouse", &UIEx::rotationSpeedUpButton, 1,
     fieldInMode(&WalkState::rotationSpeed, 0.05f, 1, 1),
     field(&WalkState::rotationSpeed, stepped(0.05f, 0.01))},
    {"RotationSpeedUpInVrMode", &UIEx::rotationSpeedUpButton, 1,
     fieldInMode(&WalkState::rotationSpeed, 0.05f, 0, 1), kNothing},
    {"RotationSpeedUpWhenSideStepping", &UIEx::rotationSpeedUpButton, 1,
     fieldInMode(&WalkState::rotationSpeed, 0.05f, 1, 0), kNothing},
    {"RotationSpeedUpWithMoveModeTwo", &UIEx::rotationSpeedUpButton, 1,
     fieldInMode(&WalkState::rotationSpeed, 0.05f, 1, 2), kNothing},
    {"RotationSpeedDownWhenTurningByMouse", &UIEx::rotationSpeedDownButton, 6,
     fieldInMode(&WalkState::rotationSpeed, 0.05f, 1, 1), field(&WalkState::rotationSpeed, 0.0f)},
    {"RotationSpeedDownInVrMode", &UIEx::rotationSpeedDownButton, 1,
     fieldInMode(&WalkState::rotationSpeed, 0.05f, 0, 0), kNothing},
    {"NumStepReset", &UIEx::numStepResetButton, 1, [](WalkState& s, auto&) { s.numStep = 1234567; },
     [](WalkState& s, auto&) { s.numStep = 0; }, &UIEx::numStepText, "0"},
};

// Runs one generated test per entry of kCases, on top of the PanelTest fixture.
class CommandTable : public PanelTest, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(CommandTable, AClickChangesWhatTheButtonSaysAndNothingElse) {
  const CommandCase& c = GetParam();
  start();
  // Raw readings of 10 to 17 are what CalibrateWhileConnected expects as the new offsets.
  for (int i = 0; i < 8; ++i) {
    link.rawValue[i] = 10.0f + static_cast<float>(i);
  }
  link.connected = c.connected ? 1 : 0;
  c.given(state, link.zeroOffset);
  // The expected state starts as a copy of the live state after given, then receives then. Every
  // other field must come through the clicks untouched.
  WalkState expected = state;
  std::array<float, 8> expectedZero = link.zeroOffset;
  c.then(expected, expectedZero);

  click((*panel).*c.button, c.clicks);

  // Comparing bit patterns lets a NaN match itself and tells 0 apart from -0.
  EXPECT_EQ(observable(state, link.zeroOffset), observable(expected, expectedZero));
  if (c.label != nullptr) {
    EXPECT_EQ(((*panel).*c.label).text, c.labelText);
    EXPECT_EQ(drawnText((*panel).*c.label), c.labelText);
  }
}

INSTANTIATE_TEST_SUITE_P(Buttons, CommandTable, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The link is not connected in this test, so the offset keeps its zero even though the raw reading
// is 50.
TEST_F(PanelTest, CalibrationDoesNothingWhileNoPortIsOpen) {
  start();
  link.rawValue[0] = 50.0f;
  click(panel->calibrateButton);
  EXPECT_EQ(link.zeroOffset[0], 0.0f);
}

TEST_F(PanelTest, ResettingALongStepCountLeavesNoDigitsOfItOnScreen) {
  state.numStep = 1234567;
  start();
  panel->refreshPanel(true);
  fake.display.clearOps();

  click(panel->numStepResetButton);

  const auto ops = fake.display.opsOf(panel->numStepText.handle);
  ASSERT_GE(ops.size(), 2u);
  EXPECT_EQ(ops.front().op, DrawOpKind::fill);  // the old digits are wiped first
  // The wipe covers the whole 280 by 80 box, wider than any count drawn into it.
  EXPECT_EQ(ops.front().rect, (Rect{0, 0, 280, 80}));
  EXPECT_EQ(ops.back().text, "0");
}

TEST_F(PanelTest, ALowerPortNumberWithFewerDigitsWipesTheOldOne) {
  state.comID = 10;
  start();
  fake.display.clearOps();
  click(panel->comDownButton);
  const auto ops = fake.display.opsOf(panel->comIDText.handle);
  ASSERT_GE(ops.size(), 2u);
  EXPECT_EQ(ops.front().op, DrawOpKind::fill);
  EXPECT_EQ(ops.back().text, "9");
}

// The first release lands on the panel background, 420 pixels right of the client origin, and the
// second on the down button. Neither one runs a command.
TEST_F(PanelTest, PressInsideAndReleaseOutsideGivesNoCommand) {
  start();
  state.comID = 5;
  // Released on the panel's background, then on the neighbouring button.
  pressAndRelease(centreOf(panel->comUpButton), {clientOrigin().x + 420, clientOrigin().y + 5});
  pressAndRelease(centreOf(panel->comUpButton), centreOf(panel->comDownButton));
  EXPECT_EQ(state.comID, 5);
  // comID was set directly after start and no command ran, so the label still shows the text drawn
  // at start.
  EXPECT_EQ(panel->comIDText.text, "3");
}

TEST_F(PanelTest, CommandsWithoutAButtonDoNothing) {
  start();
  const WalkState before = state;
  // Each id is sent straight to the window procedure. None may change the settings, and pump still
  // returns true, meaning the program keeps running.
  for (WParam command : {0u, 4u, 7u, 118u, 119u, 129u, 40002u}) {
    fake.windows.sendMessage(panel->handle, kMessageCommand, command, 0);
  }
  EXPECT_EQ(observable(state, link.zeroOffset), observable(before, link.zeroOffset));
  EXPECT_TRUE(pump());
}

TEST_F(PanelTest, ConnectOpensTheConfiguredPortOnceAndShowsItConnected) {
  // The reader thread that a successful connect starts lives until the
  // process ends, so everything it uses must too.
  static auto* const port = new FakeSerialPort;
  static auto* const sleeper = new FakeSleeper;
  static auto* const liveLink = new SensorLink;
  // Only port 4 exists, so an attempt to open any other port would fail.
  port->addPort(4);
  // The fixture's fakes are reused, except for the port and the sleeper, which must outlive this
  // test.
  Platform services{fake.windows,       fake.tray, fake.menu,      fake.messageBox,
                    fake.fileDialogs,   *port,     fake.datagrams, fake.input,
                    fake.instanceGuard, *sleeper,  fake.session,   fake.osc,
                    fake.watchdog};
  state.comID = 4;
  start(services, *liveLink);
  EXPECT_EQ(panel->connectionText.text, "・・・未接続");

  click(panel->connectButton);
  EXPECT_EQ(liveLink->connected.load(), 1);
  EXPECT_EQ(drawnText(panel->connectionText), "・・・接続済");

  // A second connect while connected opens nothing. The attempts stay {4}, and the port number
  // stays 4 even though comID now says 5.
  state.comID = 5;
  click(panel->connectButton);
  EXPECT_EQ(port->openAttempts(), std::vector<int>{4});
  EXPECT_EQ(liveLink->portNumber, 4);
  EXPECT_EQ(drawnText(panel->connectionText), "・・・接続済");
  // Destroys the panel while the local services it was started with still exist.
  panel.reset();
}

}  // namespace
