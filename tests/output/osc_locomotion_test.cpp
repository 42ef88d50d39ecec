#include "output/osc_locomotion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "locomotion/walk_state.h"
#include "output/heading_zone.h"
#include "output/step_cadence.h"
#include "platform/fake/fake_osc_sender.h"
#include "settings/settings_file.h"

namespace {

using Message = OscSenderFake::Message;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr double kFrameSeconds = 0.04;  // 25 frames per second

// The settings of a fresh settings file, in movement mode `moveMode`.
WalkState defaults(std::int32_t moveMode) {
  WalkState state;
  loadSettingsFromText(state, "");
  state.moveMode = moveMode;
  return state;
}

std::vector<Message> zerosTimes(int repeats) {
  std::vector<Message> messages;
  for (int i = 0; i < repeats; ++i) {
    for (const auto address : kOscAxisAddresses) {
      messages.push_back({std::string(address), 0.0f});
    }
  }
  return messages;
}

TEST(OscPaceCurve, RisesSmoothlyFromACreepToFullAtABriskPace) {
  struct Case {
    double stepsPerSecond;
    float magnitude;
  };
  // smoothstep of (cadence - 0.25) / 2.25
  const Case cases[] = {{0.0, 0.0f},       {0.25, 0.0f},  {0.5, 0.0342936f},
                        {1.2, 0.3842743f}, {1.375, 0.5f}, {1.8, 0.7698546f},
                        {2.4, 0.9942497f}, {2.5, 1.0f},   {4.0, 1.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stepsPerSecond);
    EXPECT_NEAR(paceMagnitude(c.stepsPerSecond), c.magnitude, 1e-6f);
  }
  // Monotonic, and without a jump anywhere: neighbours 1/1000 step/s apart
  // differ by less than the steepest slope (1.5 / 2.25 per step/s) allows.
  float previous = paceMagnitude(0.0);
  for (int i = 1; i <= 3000; ++i) {
    const float now = paceMagnitude(i / 1000.0);
    EXPECT_GE(now, previous);
    EXPECT_LT(now - previous, 0.001f * 1.5f / 2.25f + 1e-6f);
    previous = now;
  }
}

TEST(HeadingZones, FollowTheFourThresholdsInOrder) {
  struct Case {
    float heading;
    HeadingZone zone;
  };
  const Case cases[] = {
      {0.0f, HeadingZone::kAhead},        {-44.9f, HeadingZone::kAhead},
      {-45.0f, HeadingZone::kOnBoundary}, {45.0f, HeadingZone::kOnBoundary},
      {kNaN, HeadingZone::kOnBoundary},   {-60.0f, HeadingZone::kLeft},
      {-120.0f, HeadingZone::kLeft},      {60.0f, HeadingZone::kRight},
      {120.0f, HeadingZone::kRight},      {-120.5f, HeadingZone::kBackward},
      {150.0f, HeadingZone::kBackward},   {180.0f, HeadingZone::kBackward},
  };
  const WalkState state = defaults(kMoveModeSideStep);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.heading);
    WalkState at = state;
    at.headingAngle = c.heading;
    EXPECT_EQ(headingZone(at), c.zone);
  }
}

TEST(OscAxesMapping, MovesAsTheKeysWouldInBothMovementModes) {
  struct Case {
    std::int32_t moveMode;
    HeadingZone zone;
    float heading;
    OscAxes axes;  // at magnitude 0.5 with the default speeds
  };
  const Case cases[] = {
      // Side-step mode: back is back, the sides step sideways only.
      {kMoveModeSideStep, HeadingZone::kAhead, 0.0f, {0.125f, 0.0f, 0.0f}},
      {kMoveModeSideStep, HeadingZone::kBackward, 150.0f, {-0.125f, 0.0f, 0.0f}},
      {kMoveModeSideStep, HeadingZone::kLeft, -60.0f, {0.0f, -0.04f, 0.0f}},
      {kMoveModeSideStep, HeadingZone::kRight, 60.0f, {0.0f, 0.04f, 0.0f}},
      {kMoveModeSideStep, HeadingZone::kOnBoundary, 45.0f, {0.0f, 0.0f, 0.0f}},
      // Turning mode: back turns toward the lean, the sides walk forward and sideways.
      {kMoveModeTurn, HeadingZone::kAhead, 0.0f, {0.125f, 0.0f, 0.0f}},
      {kMoveModeTurn, HeadingZone::kOnBoundary, 45.0f, {0.125f, 0.0f, 0.0f}},
      {kMoveModeTurn, HeadingZone::kBackward, 150.0f, {0.0f, 0.0f, 0.025f}},
      {kMoveModeTurn, HeadingZone::kBackward, -150.0f, {0.0f, 0.0f, -0.025f}},
      {kMoveModeTurn, HeadingZone::kLeft, -60.0f, {0.125f, -0.04f, 0.0f}},
      {kMoveModeTurn, HeadingZone::kRight, 60.0f, {0.125f, 0.04f, 0.0f}},
      // A movement mode the keys do not know moves nothing.
      {2, HeadingZone::kAhead, 0.0f, {0.0f, 0.0f, 0.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.moveMode << " heading " << c.heading);
    WalkState state = defaults(c.moveMode);
    state.headingAngle = c.heading;
    EXPECT_EQ(oscAxes(state, c.zone, 0.5f, c.heading > 0.0f), c.axes);
    EXPECT_EQ(oscAxes(state, c.zone, 0.0f, c.heading > 0.0f), OscAxes{});
  }
}

TEST(OscAxesMapping, SpeedsScaleTheirOwnAxes) {
  WalkState state = defaults(kMoveModeTurn);
  state.walkSpeedFB = 1.0f;
  state.walkSpeedLR = 0.5f;
  state.rotationSpeed = 1.0f;
  state.headingAngle = -60.0f;
  EXPECT_EQ(oscAxes(state, HeadingZone::kLeft, 1.0f, false), (OscAxes{1.0f, -0.5f, 0.0f}));
  EXPECT_EQ(oscAxes(state, HeadingZone::kBackward, 1.0f, true), (OscAxes{0.0f, 0.0f, 1.0f}));
}

TEST(OscAxesMapping, ASpeedThatIsNoNumberMovesNothingOnItsAxis) {
  WalkState state;
  loadSettingsFromText(state,
                       "[param]\nwalkSpeedFB=nan\nrotationSpeed=nan\n[emulation]\nmoveMode=1\n");
  ASSERT_TRUE(std::isnan(state.walkSpeedFB));
  ASSERT_TRUE(std::isnan(state.rotationSpeed));
  EXPECT_EQ(oscAxes(state, HeadingZone::kLeft, 0.5f, false), (OscAxes{0.0f, -0.04f, 0.0f}));
  EXPECT_EQ(oscAxes(state, HeadingZone::kAhead, 0.5f, false), OscAxes{});
  EXPECT_EQ(oscAxes(state, HeadingZone::kBackward, 0.5f, true), OscAxes{});
}

TEST(StepCadence, MeasuresTheRecentPaceAndSinksWhenStepsStop) {
  StepCadence cadence;
  EXPECT_EQ(cadence.stepsPerSecond(0.0), 0.0);
  cadence.update(100, 0.0);  // the total a settings file brought: no step
  EXPECT_EQ(cadence.stepsPerSecond(0.0), 0.0);
  cadence.update(101, 1.0);
  EXPECT_DOUBLE_EQ(cadence.stepsPerSecond(1.0), 0.5);  // a lone step
  for (int i = 1; i <= 6; ++i) {
    cadence.update(101 + i, 1.0 + i * 0.5);
  }
  EXPECT_DOUBLE_EQ(cadence.stepsPerSecond(4.0), 2.0);
  // The next step is overdue: 1 / (seconds since the last one).
  EXPECT_DOUBLE_EQ(cadence.stepsPerSecond(5.0), 1.0);
  EXPECT_DOUBLE_EQ(cadence.stepsPerSecond(8.0), 0.25);
  // A reset of the total is no step; a pause of over 2 s starts a new run.
  cadence.update(0, 8.0);
  cadence.update(1, 8.0);
  EXPECT_DOUBLE_EQ(cadence.stepsPerSecond(8.0), 0.5);
  cadence.update(3, 8.4);  // both feet on one frame
  EXPECT_NEAR(cadence.stepsPerSecond(8.4), 2.0 / 0.4, 1e-9);
}

// Drives an OscLocomotion frame by frame at 25 Hz, with three passes per frame
// as the main loop runs them.
class OscLocomotionTest : public ::testing::Test {
 protected:
  OscLocomotionTest() { sender.open("127.0.0.1", 9000); }

  // One device frame: the walking flag, and a step every `stepEvery` frames.
  void frame(bool walking, int stepEvery = 0) {
    ++frameCounter;
    state.lastFrameCounter = static_cast<float>(frameCounter);
    state.walking = walking ? 1 : 0;
    if (stepEvery > 0 && frameCounter % stepEvery == 0) {
      ++state.numStep;
    }
    for (int pass = 0; pass < 3; ++pass) {
      osc.step(state, now, true);
      now += kFrameSeconds / 3;
    }
  }
  // Walks `frames` frames at 25 / stepEvery steps per second.
  void walk(int frames, int stepEvery = 14) {
    for (int i = 0; i < frames; ++i) {
      frame(true, stepEvery);
    }
  }

  WalkState state = defaults(kMoveModeSideStep);
  OscSenderFake sender;
  OscLocomotion osc{sender};
  int frameCounter = 0;
  double now = 100.0;
};

TEST_F(OscLocomotionTest, TellsTheAppZeroOnceAtTheStartThenNothingWhileStanding) {
  for (int i = 0; i < 100; ++i) {
    frame(false);
  }
  EXPECT_EQ(sender.messages(), zerosTimes(3));
}

TEST_F(OscLocomotionTest, SpeedRisesWithoutJumpsAndFollowsTheCadence) {
  frame(false);
  sender.clearMessages();
  walk(250);  // 10 s at 25/14 = 1.79 steps per second
  float previous = 0.0f;
  for (const Message& message : sender.messages()) {
    if (message.address != "/input/Vertical") {
      EXPECT_EQ(message.value, 0.0f) << message.address;
      continue;
    }
    // At most 2 per second: 0.08 a frame, times the forward speed.
    EXPECT_LE(message.value - previous, 0.25f * 0.08f + 1e-6f);
    previous = message.value;
  }
  EXPECT_NEAR(osc.sent().vertical, 0.25f * paceMagnitude(25.0 / 14), 1e-6f);

  walk(250, 10);  // 2.5 steps per second
  EXPECT_NEAR(osc.sent().vertical, 0.25f, 1e-6f);
}

TEST_F(OscLocomotionTest, SendsOnlyChangesAtMostOncePerFrameAndRefreshesTwiceASecond) {
  walk(250);
  sender.clearMessages();
  // Steady walking: the value stands still, so only the refresh of all three
  // goes out, about every half second.
  walk(125);
  const std::vector<Message>& sent = sender.messages();
  ASSERT_GE(sent.size(), 9u * 3);
  ASSERT_LE(sent.size(), 11u * 3);
  for (std::size_t i = 0; i < sent.size(); ++i) {
    EXPECT_EQ(sent[i].address, kOscAxisAddresses[i % 3]);
  }
  // Repeated passes of one frame send nothing.
  sender.clearMessages();
  state.headingAngle = -60.0f;
  osc.step(state, now, true);
  EXPECT_TRUE(sender.messages().empty());
  // The next frame sends only the axes that changed.
  frame(true, 14);
  EXPECT_EQ(sender.messages(),
            (std::vector<Message>{{"/input/Vertical", 0.0f},
                                  {"/input/Horizontal", osc.sent().horizontal}}));
  EXPECT_LT(osc.sent().horizontal, 0.0f);
}

TEST_F(OscLocomotionTest, AFlickerOfTheWalkingFlagHoldsTheSpeedAndTheSecondFrameStops) {
  walk(250);
  const OscAxes walking = osc.sent();
  sender.clearMessages();
  frame(false);
  frame(true, 14);
  EXPECT_EQ(osc.sent(), walking);
  for (const Message& message : sender.messages()) {
    EXPECT_NE(message.value, 0.0f);
  }
  sender.clearMessages();
  frame(false);
  EXPECT_TRUE(sender.messages().empty());
  frame(false);
  EXPECT_EQ(sender.messages(), zerosTimes(3));
  sender.clearMessages();
  for (int i = 0; i < 50; ++i) {
    frame(false);
  }
  EXPECT_TRUE(sender.messages().empty());
}

TEST_F(OscLocomotionTest, LostInputStopsAtOnceOnEveryAxisAndWalkingRampsUpAfter) {
  walk(250);
  sender.clearMessages();
  osc.step(state, now, false);
  EXPECT_EQ(sender.messages(), zerosTimes(3));
  sender.clearMessages();
  osc.step(state, now + 1.0, false);
  EXPECT_TRUE(sender.messages().empty());
  // Back again, walking on: the speed ramps up instead of leaping.
  now += 2.0;
  frame(true, 14);
  EXPECT_LE(osc.sent().vertical, 0.25f * 0.08f + 1e-6f);
}

TEST_F(OscLocomotionTest, SwitchingOffStopsEveryAxisOnceAndNotAgain) {
  state = defaults(kMoveModeTurn);
  state.headingAngle = 150.0f;
  walk(250);
  EXPECT_GT(osc.sent().lookHorizontal, 0.0f);
  sender.clearMessages();
  osc.stop();
  EXPECT_EQ(sender.messages(), zerosTimes(3));
  sender.clearMessages();
  osc.stop();
  EXPECT_TRUE(sender.messages().empty());
}

TEST_F(OscLocomotionTest, ATurnKeepsItsSideWhileTheHeadingWaversAcrossStraightBack) {
  state = defaults(kMoveModeTurn);
  state.headingAngle = -170.0f;
  walk(100);
  EXPECT_LT(osc.sent().lookHorizontal, 0.0f);
  for (const float heading : {175.0f, -178.0f, 179.0f}) {
    state.headingAngle = heading;
    walk(5);
    EXPECT_LT(osc.sent().lookHorizontal, 0.0f) << heading;
  }
  // Out of the backward zone and in again on the right: a right turn.
  state.headingAngle = 0.0f;
  walk(5);
  state.headingAngle = 170.0f;
  walk(5);
  EXPECT_GT(osc.sent().lookHorizontal, 0.0f);
}

TEST_F(OscLocomotionTest, ASideStepOnABoundaryKeepsItsDirection) {
  state.headingAngle = -60.0f;
  walk(100);
  const OscAxes left = osc.sent();
  EXPECT_LT(left.horizontal, 0.0f);
  state.headingAngle = -45.0f;
  walk(3);
  EXPECT_EQ(osc.sent(), left);
}

}  // namespace
