/*
 * Drives KeyEmulator against InputInjectorFake and checks the exact key, mouse-button and
 * mouse-move events it injects on each pass. Most tests build a WalkState from desktop defaults
 * and call prepare once. They then call step once per pass with an intent, a model, a liveness
 * flag and a time in milliseconds, and read the pass's events with takeEvents. The flag-model
 * tests cover heading zones in side-step and turn modes, repeat timing when the fake reports
 * keyboard repeat settings, turn amounts, and releases when walking stops, the app mode or move
 * mode changes, input stops being live, or releaseAll is called. The steady-model tests check
 * exact zone keys, a turn rate in pixels per second, and keys the user holds.
 */
#include "output/key_emulator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "locomotion/walk_state.h"
#include "platform/fake/fake_input_injector.h"
#include "platform/input_injector.h"

namespace {

using Events = std::vector<InjectedEvent>;

// These are the key codes the desktop defaults assign; the expected events are built from the same
// values.
constexpr std::uint16_t kW = 87;
constexpr std::uint16_t kS = 83;
constexpr std::uint16_t kA = 65;
constexpr std::uint16_t kD = 68;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// A key-down as the fake records it: the code, the fake's scan code for that code, and the
// scan-code flag. release below adds the key-up flag.
InjectedEvent press(std::uint16_t key) {
  return InjectedEvent::key(key, InputInjectorFake::scanCodeRule(key), kKeyEventScanCode);
}
InjectedEvent release(std::uint16_t key) {
  return InjectedEvent::key(key, InputInjectorFake::scanCodeRule(key),
                            kKeyEventScanCode | kKeyEventKeyUp);
}
InjectedEvent leftDown() {
  return InjectedEvent::mouse(0, 0, kMouseEventLeftDown);
}
InjectedEvent leftUp() {
  return InjectedEvent::mouse(0, 0, kMouseEventLeftUp);
}
// A relative mouse move with only a horizontal part; its sign gives the turn's side.
InjectedEvent turn(std::int32_t dx) {
  return InjectedEvent::mouse(dx, 0, kMouseEventMove);
}

// What the flag model asks of the keys: walking with the flag, toward the angle's zone.
Intent flagIntent(const WalkState& state) {
  // A fresh WalkIntent is built on every call, so the intent carries nothing over from one pass to
  // the next.
  WalkIntent intent;
  intent.setModel(MovementModel::kFlag);
  return intent.step(state, false, true, 0);
}

// The settings a fresh settings file gives, in desktop mode.
WalkState desktopDefaults(std::int32_t moveMode) {
  // The four thresholds split the heading into zones. In side-step mode, 10 lies ahead, -60 and
  // -120 are on the left, and 150 and -180 are backward, as the zone tests show.
  WalkState state;
  state.thresholdL = -120.0f;
  state.thresholdFL = -45.0f;
  state.thresholdFR = 45.0f;
  state.thresholdR = 120.0f;
  state.rotationSpeed = 0.05f;
  state.moveFrontKeyCode = kW;
  state.moveBackKeyCode = kS;
  state.moveLeftKeyCode = kA;
  state.moveRightKeyCode = kD;
  state.appMode = kAppModeDesktop;
  state.moveMode = moveMode;
  return state;
}

class KeyEmulatorTest : public ::testing::Test {
 protected:
  // start neither rebuilds the emulator or the fake nor resets the clock, so anything still held
  // stays held across a second start in the same test.
  void start(std::int32_t moveMode) {
    state = desktopDefaults(moveMode);
    emulator.prepare(state);
  }
  Events walkAt(float heading) {
    state.walking = 1;
    state.headingAngle = heading;
    // Each call advances the clock by 40 ms. takeEvents also empties the fake, so each returned
    // list holds only that pass's events.
    return pass();
  }
  Events stopWalking() {
    state.walking = 0;
    return pass();
  }
  // A pass per device frame at 25 Hz.
  Events pass() {
    emulator.step(state, flagIntent(state), MovementModel::kFlag, inputLive, nowMs);
    nowMs += 40;
    return fake.takeEvents();
  }

  WalkState state;
  bool inputLive = true;
  std::int64_t nowMs = 0;
  InputInjectorFake fake;
  KeyEmulator emulator{fake};
};

struct ZoneCase {
  float heading;
  Events expected;
};

// A new fake and emulator are made on every call, so each zone case starts at time 0 with nothing
// held.
Events firstWalkingPass(std::int32_t moveMode, float heading) {
  InputInjectorFake fake;
  KeyEmulator emulator(fake);
  WalkState state = desktopDefaults(moveMode);
  emulator.prepare(state);
  state.walking = 1;
  state.headingAngle = heading;
  emulator.step(state, flagIntent(state), MovementModel::kFlag, true, 0);
  return fake.takeEvents();
}

// Only one key is pressed per zone in side-step mode. Headings exactly on the front boundaries and
// NaN press nothing, while the backward boundaries of ±120 count as side zones.
TEST(KeyEmulator, SideStepModeSendsTheEventsOfEachHeadingZone) {
  const ZoneCase cases[] = {
      {10.0f, {press(kW)}},
      {0.0f, {press(kW)}},
      {-60.0f, {press(kA)}},  // W is not held: nothing to release
      {60.0f, {press(kD)}},
      {-120.0f, {press(kA)}},  // the backward boundary itself is a side zone
      {120.0f, {press(kD)}},
      {150.0f, {press(kS)}},
      {-150.0f, {press(kS)}},
      {-180.0f, {press(kS)}},
      {45.0f, {}},  // exactly on a front boundary: nothing
      {-45.0f, {}},
      {kNaN, {}},
  };
  for (const ZoneCase& c : cases) {
    SCOPED_TRACE(c.heading);
    EXPECT_EQ(firstWalkingPass(kMoveModeSideStep, c.heading), c.expected);
  }
}

// In turn mode the front key goes down in the ahead and side zones, including at ±45 and for NaN.
// A side zone adds A or D. The backward zone presses the left button instead and moves by one
// pixel toward the heading's side.
TEST(KeyEmulator, TurnModeSendsTheEventsOfEachHeadingZone) {
  const ZoneCase cases[] = {
      {0.0f, {press(kW)}},  // A and D are not held: nothing to release
      {45.0f, {press(kW)}},
      {-45.0f, {press(kW)}},
      {kNaN, {press(kW)}},
      {-60.0f, {press(kW), press(kA)}},
      {60.0f, {press(kW), press(kD)}},
      {-120.0f, {press(kW), press(kA)}},
      {120.0f, {press(kW), press(kD)}},
      {150.0f, {leftDown(), turn(1)}},
      {-150.0f, {leftDown(), turn(-1)}},
  };
  for (const ZoneCase& c : cases) {
    SCOPED_TRACE(c.heading);
    EXPECT_EQ(firstWalkingPass(kMoveModeTurn, c.heading), c.expected);
  }
}

// One pass of a sequence: its time, the walking flag and heading, and exactly
// the events it sends.
struct Pass {
  std::int64_t atMs;
  std::int32_t walking;
  float heading;
  Events expected;
};

struct Sequence {
  const char* name;
  std::int32_t moveMode;
  // When this is empty, the fake reports that the system repeats held keys, and the emulator sends
  // no repeats of its own.
  std::optional<KeyRepeat> repeat;  // none: the system repeats held keys itself
  std::vector<Pass> passes;
};

// With this delay and interval, a key pressed at 0 ms repeats at 250 ms and then at 300, 350 and
// so on.
constexpr KeyRepeat kRepeat{.delayMs = 250, .intervalMs = 50};

// A key goes down once and up once, as on a keyboard; where the system does not repeat held keys,
// the key asked for last repeats at the given delay and interval; releases go only to held keys;
// the drag holds the button down once.
TEST(KeyEmulator, PassSequencesSendExactlyTheseEvents) {
  // In the repeat sequence, the pass 1 ms late at 351 still puts the next repeat at 400. The pass
  // at 510 comes after the one due at 450 was missed, so it sends a single repeat and the count
  // starts again from there, giving 560. In the turning sequence, W becomes the key asked for last
  // once A is released at 260, so W repeats a full delay later, at 510.
  const Sequence sequences[] = {
      {"held forward key without repeats",
       0,
       std::nullopt,
       {{0, 1, 10.0f, {press(kW)}},
        {40, 1, 10.0f, {}},
        {5000, 1, 0.0f, {}},
        {5040, 0, 0.0f, {release(kW)}},
        {5080, 0, 0.0f, {}}}},
      {"forward key repeating after the delay at the interval",
       0,
       kRepeat,
       {{0, 1, 10.0f, {press(kW)}},
        {249, 1, 10.0f, {}},
        {250, 1, 10.0f, {press(kW)}},
        {299, 1, 10.0f, {}},
        {300, 1, 10.0f, {press(kW)}},
        {351, 1, 10.0f, {press(kW)}},  // a late pass keeps the rate
        {400, 1, 10.0f, {press(kW)}},
        {510, 1, 10.0f, {press(kW)}},  // one repeat after a long gap, not a burst
        {550, 1, 10.0f, {}},
        {560, 1, 10.0f, {press(kW)}},
        {600, 0, 10.0f, {release(kW)}},
        {1000, 0, 10.0f, {}}}},
      {"a boundary pass sends nothing, not even a due repeat",
       0,
       kRepeat,
       {{0, 1, 10.0f, {press(kW)}},
        {260, 1, 45.0f, {}},
        {280, 1, 10.0f, {press(kW)}},
        {299, 1, 10.0f, {}},
        {300, 1, 10.0f, {press(kW)}}}},
      {"the side key repeats; the front key comes back and repeats after the delay",
       0,
       kRepeat,
       {{0, 1, 10.0f, {press(kW)}},
        {100, 1, -60.0f, {release(kW), press(kA)}},
        {349, 1, -60.0f, {}},
        {350, 1, -60.0f, {press(kA)}},
        {400, 1, 10.0f, {press(kW)}},  // A stays down, as the movement mode holds it
        {450, 1, 10.0f, {}},
        {650, 1, 10.0f, {press(kW)}},
        {700, 0, 10.0f, {release(kW), release(kA)}}}},
      {"walking backward holds the back key with the front key",
       0,
       kRepeat,
       {{0, 1, 10.0f, {press(kW)}},
        {100, 1, 150.0f, {press(kS)}},
        {350, 1, 150.0f, {press(kS)}},
        {360, 0, 150.0f, {release(kW), release(kS)}}}},
      {"turning: the side key repeats, the front key again once the side key is up",
       1,
       kRepeat,
       {{0, 1, -60.0f, {press(kW), press(kA)}},
        {250, 1, -60.0f, {press(kA)}},
        {260, 1, 0.0f, {release(kA)}},
        {500, 1, 0.0f, {}},
        {510, 1, 0.0f, {press(kW)}},
        {520, 1, 60.0f, {press(kD)}},
        {770, 1, 60.0f, {press(kD)}},
        {780, 0, 60.0f, {release(kW), release(kD)}}}},
      {"the drag: one button-down, a turn every pass, one button-up when the zone ends",
       1,
       kRepeat,
       {{0, 1, 0.0f, {press(kW)}},
        {40, 1, 150.0f, {release(kW), leftDown(), turn(1)}},
        {80, 1, 150.0f, {turn(1)}},
        {600, 1, -150.0f, {turn(-1)}},
        {640, 1, 0.0f, {leftUp(), press(kW)}},
        {890, 1, 0.0f, {press(kW)}}}},
      {"the drag ends with walking",
       1,
       std::nullopt,
       {{0, 1, 150.0f, {leftDown(), turn(1)}},
        {40, 1, -150.0f, {turn(-1)}},
        {80, 0, -150.0f, {leftUp()}},
        {120, 1, -150.0f, {leftDown(), turn(-1)}}}},
      {"a key let go of and pressed again waits the whole delay",
       0,
       kRepeat,
       {{0, 1, 10.0f, {press(kW)}},
        {240, 0, 10.0f, {release(kW)}},
        {260, 1, 10.0f, {press(kW)}},
        {500, 1, 10.0f, {}},
        {510, 1, 10.0f, {press(kW)}}}},
  };
  for (const Sequence& sequence : sequences) {
    SCOPED_TRACE(sequence.name);
    // Each sequence gets its own fake and emulator, with the repeat setting fixed before the
    // emulator exists. The WalkState carries over from pass to pass within a sequence.
    InputInjectorFake fake;
    fake.setKeyRepeat(sequence.repeat);
    KeyEmulator emulator(fake);
    WalkState state = desktopDefaults(sequence.moveMode);
    emulator.prepare(state);
    for (const Pass& pass : sequence.passes) {
      SCOPED_TRACE(testing::Message() << "pass at " << pass.atMs << " ms");
      state.walking = pass.walking;
      state.headingAngle = pass.heading;
      // The pass's own time is used here, not the fixture clock, so gaps such as 40 to 5000 ms can
      // be tested.
      emulator.step(state, flagIntent(state), MovementModel::kFlag, true, pass.atMs);
      EXPECT_EQ(fake.takeEvents(), pass.expected);
    }
  }
}

// The repeat follows the keyboard settings as they are when a key starts repeating.
TEST_F(KeyEmulatorTest, RepeatFollowsTheSettingsAKeyStartsRepeatingWith) {
  start(kMoveModeSideStep);
  // W is pressed at 0 ms under the 250 ms delay, and the change to 1000 ms right after does not
  // postpone its repeat at 250 ms.
  fake.setKeyRepeat(kRepeat);
  state.walking = 1;
  state.headingAngle = 10.0f;
  emulator.step(state, flagIntent(state), MovementModel::kFlag, true, 0);
  fake.setKeyRepeat(KeyRepeat{.delayMs = 1000, .intervalMs = 100});
  emulator.step(state, flagIntent(state), MovementModel::kFlag, true, 250);
  EXPECT_EQ(fake.takeEvents(), (Events{press(kW), press(kW)}));
  // A is pressed at 260 ms under the new settings, so nothing is sent at 1259 ms. A repeats at
  // 1260 ms, a full 1000 ms later, and again at 1360 ms, 100 ms after that.
  state.headingAngle = -60.0f;
  emulator.step(state, flagIntent(state), MovementModel::kFlag, true, 260);
  emulator.step(state, flagIntent(state), MovementModel::kFlag, true, 1259);
  EXPECT_EQ(fake.takeEvents(), (Events{release(kW), press(kA)}));
  emulator.step(state, flagIntent(state), MovementModel::kFlag, true, 1260);
  emulator.step(state, flagIntent(state), MovementModel::kFlag, true, 1360);
  EXPECT_EQ(fake.takeEvents(), (Events{press(kA), press(kA)}));
}

// All headings lie in turn mode's backward zone. A heading on the left gives the negative of the
// right-hand amount, and a speed of 0 or a heading just past 120 turns by nothing.
TEST(KeyEmulator, TurnAmountIsTheDoubleProductTruncatedTowardZero) {
  struct Case {
    float heading;
    float rotationSpeed;
    std::int32_t dx;
  };
  const Case cases[] = {
      {150.0f, 0.05f, 1},   {-150.0f, 0.05f, -1}, {180.0f, 1.0f, 32}, {-180.0f, 1.0f, -32},
      {130.0f, 0.5f, 8},    {-130.0f, 0.5f, -8},  {121.0f, 0.05f, 0}, {150.0f, 0.0f, 0},
      {125.0f, 0.32f, 4},  // 4.9999999 in double; a single-precision product rounds to 5
      {-125.0f, 0.32f, -4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.heading << " at speed " << c.rotationSpeed);
    InputInjectorFake fake;
    KeyEmulator emulator(fake);
    WalkState state = desktopDefaults(kMoveModeTurn);
    emulator.prepare(state);
    state.walking = 1;
    state.headingAngle = c.heading;
    state.rotationSpeed = c.rotationSpeed;
    emulator.step(state, flagIntent(state), MovementModel::kFlag, true, 0);
    const Events events = fake.takeEvents();
    // A backward pass sends the button-down before the move, so the move is checked as the last
    // event of the pass.
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), turn(c.dx));
  }
}

// A speed that is not a number (a hand-edited settings file) or a turn beyond
// the pixel range moves nothing; the button and the move event still go out.
TEST(KeyEmulator, TurnThatIsNoNumberInRangeMovesNothing) {
  // 1e30 and -1e30 are finite but produce a turn beyond the range of a pixel count, so they fall
  // in the same case as NaN and infinity.
  const float speeds[] = {std::numeric_limits<float>::quiet_NaN(),
                          std::numeric_limits<float>::infinity(), 1e30f, -1e30f};
  for (const float speed : speeds) {
    SCOPED_TRACE(speed);
    InputInjectorFake fake;
    KeyEmulator emulator(fake);
    WalkState state = desktopDefaults(kMoveModeTurn);
    emulator.prepare(state);
    state.walking = 1;
    state.headingAngle = 150.0f;
    state.rotationSpeed = speed;
    emulator.step(state, flagIntent(state), MovementModel::kFlag, true, 0);
    const Events events = fake.takeEvents();
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events[events.size() - 2], InjectedEvent::mouse(0, 0, kMouseEventLeftDown));
    EXPECT_EQ(events.back(), turn(0));
  }
}

// All four keys end up held. They are released front, left, back, right, whatever order they were
// pressed in.
TEST_F(KeyEmulatorTest, WalkingStopReleasesHeldKeysFrontLeftBackRight) {
  start(kMoveModeSideStep);
  walkAt(60.0f);
  walkAt(-60.0f);
  walkAt(150.0f);
  walkAt(10.0f);
  EXPECT_EQ(stopWalking(), (Events{release(kW), release(kA), release(kS), release(kD)}));
}

// Moving from the left zone to the right zone presses D without releasing A, so stopping has three
// keys to let go of.
TEST_F(KeyEmulatorTest, TurnModeSideKeysDoNotReleaseEachOther) {
  start(kMoveModeTurn);
  EXPECT_EQ(walkAt(-60.0f), (Events{press(kW), press(kA)}));
  EXPECT_EQ(walkAt(60.0f), (Events{press(kD)}));
  EXPECT_EQ(stopWalking(), (Events{release(kW), release(kA), release(kD)}));
}

// Besides the VR mode, the unknown app modes 2 and -1 are tried, in both move modes, for every
// zone and for NaN. Nothing is ever pressed, so stopping has nothing to release.
TEST_F(KeyEmulatorTest, VrModeSendsNothing) {
  for (const std::int32_t moveMode : {kMoveModeSideStep, kMoveModeTurn}) {
    start(moveMode);
    for (const std::int32_t appMode : {kAppModeVr, 2, -1}) {
      state.appMode = appMode;
      for (const float heading : {0.0f, -60.0f, 60.0f, 150.0f, -150.0f, kNaN}) {
        EXPECT_EQ(walkAt(heading), Events{});
      }
      EXPECT_EQ(stopWalking(), Events{});
    }
  }
}

// Only the low 16 bits count. 0x10057 gives 0x57, the same value as kW; -1 gives 0xFFFF;
// 0x7FFF0041 gives 0x41; and 0 is sent as it is.
TEST_F(KeyEmulatorTest, KeyCodesAreTheLow16BitsReadAtPreparation) {
  start(kMoveModeSideStep);
  state.moveFrontKeyCode = 0x10057;
  state.moveBackKeyCode = -1;
  state.moveLeftKeyCode = 0x7FFF0041;
  state.moveRightKeyCode = 0;  // no key: still sent as it is
  emulator.prepare(state);
  // Changing the codes after prepare has no effect: the events below still use the codes read at
  // preparation.
  state.moveFrontKeyCode = state.moveBackKeyCode = 90;
  state.moveLeftKeyCode = state.moveRightKeyCode = 90;

  EXPECT_EQ(walkAt(10.0f), (Events{press(0x57)}));
  EXPECT_EQ(walkAt(150.0f), (Events{press(0xFFFF)}));
  EXPECT_EQ(walkAt(-60.0f), (Events{release(0x57), press(0x41)}));
  EXPECT_EQ(walkAt(60.0f), (Events{press(0)}));
}

TEST_F(KeyEmulatorTest, LeavingDesktopModeReleasesHeldKeysOnce) {
  start(kMoveModeSideStep);
  walkAt(-60.0f);
  walkAt(10.0f);
  walkAt(150.0f);
  state.appMode = kAppModeVr;
  // The first VR pass releases the held keys once, in front, left, back order. Later VR passes and
  // stopping send nothing, and returning to desktop mode presses W afresh.
  EXPECT_EQ(walkAt(150.0f), (Events{release(kW), release(kA), release(kS)}));
  EXPECT_EQ(walkAt(10.0f), Events{});
  EXPECT_EQ(stopWalking(), Events{});
  state.appMode = kAppModeDesktop;
  EXPECT_EQ(walkAt(10.0f), (Events{press(kW)}));
}

TEST_F(KeyEmulatorTest, LeavingDesktopModeReleasesTheMouseButton) {
  start(kMoveModeTurn);
  walkAt(150.0f);
  state.appMode = kAppModeVr;
  // The button is released on the first VR pass only; the following pass sends nothing.
  EXPECT_EQ(walkAt(150.0f), (Events{leftUp()}));
  EXPECT_EQ(walkAt(150.0f), Events{});
}

TEST_F(KeyEmulatorTest, ChangingToTurnModeReleasesHeldKeysBeforeThePass) {
  start(kMoveModeSideStep);
  walkAt(150.0f);
  walkAt(10.0f);
  state.moveMode = kMoveModeTurn;
  // Both held keys are released before the turn-mode pass runs, and then W is pressed again as a
  // fresh key.
  EXPECT_EQ(walkAt(0.0f), (Events{release(kW), release(kS), press(kW)}));
  // The back key is no longer held.
  EXPECT_EQ(stopWalking(), (Events{release(kW)}));
}

TEST_F(KeyEmulatorTest, ChangingToSideStepModeReleasesTheMouseButton) {
  start(kMoveModeTurn);
  walkAt(150.0f);
  state.moveMode = kMoveModeSideStep;
  // The button is released before the side-step mode presses the back key.
  EXPECT_EQ(walkAt(150.0f), (Events{leftUp(), press(kS)}));
}

TEST_F(KeyEmulatorTest, UnknownMoveModeReleasesHeldInputsAndSendsNothingElse) {
  start(kMoveModeSideStep);
  walkAt(-60.0f);
  state.moveMode = 2;
  // Move mode 2 is unknown: the held A is released once, and then no zone presses anything.
  EXPECT_EQ(walkAt(10.0f), (Events{release(kA)}));
  EXPECT_EQ(walkAt(150.0f), Events{});

  // The second start reuses the emulator, which holds nothing by then, since A was already
  // released.
  start(kMoveModeTurn);
  walkAt(150.0f);
  state.moveMode = -1;
  EXPECT_EQ(walkAt(150.0f), (Events{leftUp()}));
  EXPECT_EQ(walkAt(150.0f), Events{});
}

TEST_F(KeyEmulatorTest, MouseButtonIsReleasedFirstWhenTheHeadingLeavesTheBackwardZone) {
  const ZoneCase cases[] = {
      {0.0f, {leftUp(), press(kW)}},
      {kNaN, {leftUp(), press(kW)}},
      {-60.0f, {leftUp(), press(kW), press(kA)}},
      {60.0f, {leftUp(), press(kW), press(kD)}},
  };
  for (const ZoneCase& c : cases) {
    SCOPED_TRACE(c.heading);
    // start keeps whatever is held, so each case stops walking at its end to begin the next case
    // from nothing held.
    start(kMoveModeTurn);
    walkAt(150.0f);
    EXPECT_EQ(walkAt(c.heading), c.expected);
    EXPECT_EQ(walkAt(c.heading), Events{});  // released only once
    stopWalking();
  }
}

TEST_F(KeyEmulatorTest, TheButtonGoesDownOnceAndTheTurnMovesOnEveryBackwardPass) {
  start(kMoveModeTurn);
  walkAt(0.0f);
  // Entering the backward zone releases W before the button goes down. Later backward passes only
  // move, and the sign follows the heading's side.
  EXPECT_EQ(walkAt(150.0f), (Events{release(kW), leftDown(), turn(1)}));
  EXPECT_EQ(walkAt(150.0f), (Events{turn(1)}));
  EXPECT_EQ(walkAt(-150.0f), (Events{turn(-1)}));
}

TEST_F(KeyEmulatorTest, WalkingStopReleasesTheMouseButton) {
  start(kMoveModeTurn);
  walkAt(150.0f);
  // Stopping releases the button once; a second stop finds nothing held.
  EXPECT_EQ(stopWalking(), (Events{leftUp()}));
  EXPECT_EQ(stopWalking(), Events{});
}

// The walking flag stays 1 when the frames stop; only the liveness tells.
TEST_F(KeyEmulatorTest, InputThatIsNotLiveReleasesEverythingOnceAndSendsNothingUntilLiveAgain) {
  start(kMoveModeSideStep);
  walkAt(-60.0f);
  walkAt(10.0f);
  walkAt(150.0f);
  inputLive = false;
  // When input stops being live, everything held is released once, in front, left, back order.
  // After that no heading sends anything until input is live again, and then the key for the zone
  // is pressed afresh.
  EXPECT_EQ(walkAt(150.0f), (Events{release(kW), release(kA), release(kS)}));
  for (const float heading : {150.0f, 10.0f, -60.0f, 60.0f, kNaN}) {
    EXPECT_EQ(walkAt(heading), Events{});
  }
  inputLive = true;
  EXPECT_EQ(walkAt(10.0f), (Events{press(kW)}));

  start(kMoveModeTurn);
  walkAt(-60.0f);
  walkAt(150.0f);
  inputLive = false;
  // Only the button is held by this pass, so only the button-up goes out. When input is live
  // again, the backward zone starts the drag over with a new button-down.
  EXPECT_EQ(walkAt(150.0f), (Events{leftUp()}));
  EXPECT_EQ(walkAt(-150.0f), Events{});
  EXPECT_EQ(walkAt(0.0f), Events{});
  inputLive = true;
  EXPECT_EQ(walkAt(-150.0f), (Events{leftDown(), turn(-1)}));
}

TEST_F(KeyEmulatorTest, ReleaseAllLetsGoOfEverythingHeldOnce) {
  start(kMoveModeSideStep);
  walkAt(60.0f);
  walkAt(-60.0f);
  walkAt(150.0f);
  walkAt(10.0f);
  // releaseAll sends its releases at once, without a pass, in the same front, left, back, right
  // order as stopping.
  emulator.releaseAll();
  EXPECT_EQ(fake.takeEvents(), (Events{release(kW), release(kA), release(kS), release(kD)}));
  emulator.releaseAll();
  EXPECT_EQ(fake.takeEvents(), Events{});

  start(kMoveModeTurn);
  walkAt(150.0f);
  emulator.releaseAll();
  EXPECT_EQ(fake.takeEvents(), (Events{leftUp()}));
}

}  // namespace

namespace {

// The steady model's pass: the keys follow `intent` exactly.
Events steadyPass(KeyEmulator& emulator, InputInjectorFake& fake, const WalkState& state,
                  const Intent& intent, std::int64_t nowMs) {
  // The intent is passed in directly instead of coming from WalkIntent, and input is always live.
  emulator.step(state, intent, MovementModel::kSteady, true, nowMs);
  return fake.takeEvents();
}

// Each intent is applied exactly. Keys outside the zone are released before the zone's key is
// pressed, and an unchanged intent sends nothing.
TEST(KeyEmulatorSteady, HoldsExactlyTheZonesKeysAndLetsTheOthersGoFirst) {
  InputInjectorFake fake;
  KeyEmulator emulator(fake);
  WalkState state = desktopDefaults(kMoveModeSideStep);
  emulator.prepare(state);
  Intent intent{.moving = true, .zone = HeadingZone::kAhead};
  EXPECT_EQ(steadyPass(emulator, fake, state, intent, 0), (Events{press(kW)}));
  EXPECT_EQ(steadyPass(emulator, fake, state, intent, 1), Events{}) << "held, not pressed again";
  intent.zone = HeadingZone::kLeft;
  EXPECT_EQ(steadyPass(emulator, fake, state, intent, 2), (Events{release(kW), press(kA)}));
  intent.zone = HeadingZone::kAhead;
  EXPECT_EQ(steadyPass(emulator, fake, state, intent, 3), (Events{release(kA), press(kW)}));
  intent.moving = false;
  EXPECT_EQ(steadyPass(emulator, fake, state, intent, 4), (Events{release(kW)}));
}

// The turn moves heading * |heading| * rotationSpeed pixels a second toward the intent's side,
// in whole pixels as they add up, whatever the pass rate.
TEST(KeyEmulatorSteady, TheTurnMovesAtARateInPixelsPerSecond) {
  // Passes are tried at 1, 3 and 16 ms apart. lastMs records the final pass, which is 2000, 1998
  // and 1984 ms.
  for (const std::int64_t passMs : {1, 3, 16}) {
    SCOPED_TRACE(passMs);
    InputInjectorFake fake;
    KeyEmulator emulator(fake);
    WalkState state = desktopDefaults(kMoveModeTurn);
    emulator.prepare(state);
    const Intent intent{
        .moving = true, .zone = HeadingZone::kBackward, .turnRight = false, .headingAngle = 170.0f};
    std::int32_t moved = 0;
    int buttonDowns = 0;
    std::int64_t lastMs = 0;
    for (std::int64_t nowMs = 0; nowMs <= 2000; nowMs += passMs) {
      lastMs = nowMs;
      for (const InjectedEvent& event : steadyPass(emulator, fake, state, intent, nowMs)) {
        // Adding every event's dx gives the total turn, and the one-pixel tolerance allows for the
        // whole-pixel rounding.
        moved += event.dx;
        buttonDowns += event == leftDown();
      }
    }
    // 170 * 170 * 0.05 = 1445 pixels a second, to the left, from the first pass to the last.
    EXPECT_NEAR(moved, -1.445 * static_cast<double>(lastMs), 1.0);
    // However many passes there are, the drag presses the button only once.
    EXPECT_EQ(buttonDowns, 1);
  }
}

// A key the user holds on their own keyboard is theirs: walking neither presses nor releases it.
TEST(KeyEmulatorSteady, AKeyTheUserHoldsIsLeftToThem) {
  InputInjectorFake fake;
  KeyEmulator emulator(fake);
  WalkState state = desktopDefaults(kMoveModeSideStep);
  emulator.prepare(state);
  fake.setUserHoldsKey(kA, true);
  Intent intent{.moving = true, .zone = HeadingZone::kLeft};
  // The user holds A, so the walk neither presses A nor, when it stops, releases it.
  EXPECT_EQ(steadyPass(emulator, fake, state, intent, 0), Events{});
  intent.moving = false;
  EXPECT_EQ(steadyPass(emulator, fake, state, intent, 1), Events{});
  // The walk pressed A, then the user pressed it too: the walk's release would let theirs go.
  fake.setUserHoldsKey(kA, false);
  intent.moving = true;
  // Once the user has let go, the walk presses A itself.
  EXPECT_EQ(steadyPass(emulator, fake, state, intent, 2), (Events{press(kA)}));
  fake.setUserHoldsKey(kA, true);
  intent.moving = false;
  // The user presses A again while the walk holds it, so the walk's stop sends no release.
  EXPECT_EQ(steadyPass(emulator, fake, state, intent, 3), Events{});
  fake.setUserHoldsKey(kA, false);
  intent.moving = true;
  // The user let go again, so the walk no longer counts A as held and presses it anew.
  EXPECT_EQ(steadyPass(emulator, fake, state, intent, 4), (Events{press(kA)})) << "ours again";
}

}  // namespace
