#include "locomotion/walk_state.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "sensor/sensor_link.h"

namespace {

using Loads = std::array<float, WalkState::kSensorCount>;  // by sensor position

// A connected link and a walking state with the default settings, fed one
// sample per call.
class WalkStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    link.connected = 1;
    link.zeroOffset.fill(0.0f);
    state.walkFThreshold = 0.04f;
    state.thresholdFL = -45.0f;
    state.thresholdFR = 45.0f;
    state.thresholdL = -120.0f;
    state.thresholdR = 120.0f;
    state.loadMax = {100, 200, 200, 200, 200, 200, 200, 100};
  }

  // Presents `loads` (by sensor position) as the device's raw values.
  void present(const Loads& loads, float counter) {
    for (int k = 0; k < WalkState::kSensorCount; ++k) {
      link.rawValue[kDeviceFieldOfPosition[k]] = loads[k];
    }
    link.frameCounter = counter;
  }

  void pass(const Loads& loads, float counter) {
    present(loads, counter);
    state.updateLocomotion(link);
  }

  // Feeds `frames` advancing frames of the same sample.
  void frames(const Loads& loads, int count) {
    for (int i = 0; i < count; ++i) {
      pass(loads, state.lastFrameCounter + 1.0f);
    }
  }

  SensorLink link;
  WalkState state;
};

TEST_F(WalkStateTest, LoadsFollowTheDeviceFieldOrderAndClipAtZero) {
  for (int field = 0; field < 8; ++field) {
    link.rawValue[field] = 10.0f * (field + 1);
    link.zeroOffset[field] = static_cast<float>(field);
  }
  link.zeroOffset[3] = 100.0f;  // above its raw value
  state.updateLocomotion(link);
  const Loads expected = {80 - 7, 70 - 6, 50 - 4, 60 - 5, 0, 30 - 2, 10 - 0, 20 - 1};
  EXPECT_EQ(state.load, expected);
}

TEST_F(WalkStateTest, NobodyOnThePlatformGivesZeroEverywhere) {
  frames({}, 40);
  EXPECT_EQ(state.leftAverage, 0.0f);
  EXPECT_EQ(state.rightAverage, 0.0f);
  EXPECT_EQ(state.motionLevel, 0.0f);
  EXPECT_EQ(state.headingX, 0.0f);
  EXPECT_EQ(state.headingY, 0.0f);
  EXPECT_EQ(state.headingAngle, 0.0f);
  EXPECT_EQ(state.walking, 0);
  EXPECT_EQ(state.numStep, 0);
}

TEST_F(WalkStateTest, AveragesAndBalancesSumInTheirOrder) {
  state.loadMax.fill(5.0f);  // normalized load equals the load for these values
  pass({1.25f, 2.5f, 3.75f, 5.0f, 0.625f, 7.5f, 10.0f, 2.5f}, 1.0f);
  // Worked out by hand; the divisions rounded to single precision.
  EXPECT_EQ(state.leftAverage, 3.125f);     // positions 0-3: 12.5 / 4
  EXPECT_EQ(state.rightAverage, 5.15625f);  // positions 4-7: 20.625 / 4
  // Front 15.625 / 4 less back 17.5 / 4, shifted by the advancing frame.
  EXPECT_EQ(state.frontBackHistory[1], -0.46875f);
  EXPECT_EQ(state.frontBackMean, -0.0520833321f);  // -0.46875 / 9
  // (1.25 + 2.5) / 2 less (2.5 + 10) / 2, over the 17 entries of its window.
  EXPECT_EQ(state.lateralMean, -0.257352948f);
  EXPECT_EQ(state.headingX, state.lateralMean);
  EXPECT_EQ(state.headingY, state.frontBackMean);
  EXPECT_EQ(state.headingAngle, 101.44104f);  // atan2(0.2573529, -0.0520833) in degrees
}

TEST_F(WalkStateTest, HeadingFollowsTheBalance) {
  const struct {
    const char* name;
    Loads loads;
    float minAngle;
    float maxAngle;
  } cases[] = {
      {"equal everywhere", {100, 200, 200, 200, 200, 200, 200, 100}, 0.0f, 0.0f},
      {"toes only", {50, 0, 100, 0, 100, 0, 100, 0}, 0.0f, 0.0f},
      {"heels only: straight back", {0, 100, 0, 100, 0, 100, 0, 50}, 180.0f, 180.0f},
      {"left foot heavier", {100, 200, 200, 200, 100, 100, 20, 10}, -90.0f, -0.001f},
      {"right foot heavier", {10, 20, 100, 100, 200, 200, 200, 100}, 0.001f, 90.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WalkState fresh = state;
    std::swap(fresh, state);
    frames(c.loads, WalkState::kLateralWindow + 1);
    const float magnitude =
        c.minAngle == 180.0f ? std::fabs(state.headingAngle) : state.headingAngle;
    EXPECT_GE(magnitude, c.minAngle);
    EXPECT_LE(magnitude, c.maxAngle);
    std::swap(fresh, state);
  }
}

TEST_F(WalkStateTest, WindowsShiftOnlyWhenTheFrameCounterMovesByOne) {
  // Each call carries a distinct front load, so the front-back window records
  // which calls shifted it.
  const struct {
    float counter;
    bool shifts;
  } calls[] = {{1, true}, {2, true},   {2, false}, {2, false}, {3, true}, {5, false},
               {6, true}, {99, false}, {0, false}, {1, true},  {0, true}};
  std::vector<float> shiftedValues;
  float frontLoad = 10.0f;
  for (const auto& call : calls) {
    frontLoad += 10.0f;
    pass({frontLoad, 0, 0, 0, 0, 0, 0, 0}, call.counter);
    if (call.shifts) {
      shiftedValues.insert(shiftedValues.begin(), state.frontBackHistory[1]);
    }
    EXPECT_EQ(state.lastFrameCounter, call.counter);
  }
  // Newest first, the window holds exactly the values of the shifting calls.
  for (std::size_t i = 0; i < shiftedValues.size(); ++i) {
    EXPECT_EQ(state.frontBackHistory[i + 1], shiftedValues[i]) << i;
    EXPECT_GT(state.frontBackHistory[i + 1], 0.0f);
  }
  EXPECT_EQ(state.frontBackHistory[shiftedValues.size() + 1], 0.0f);
}

TEST_F(WalkStateTest, RepeatedFrameChangesAreMeasuredAgainstTheLastAdvancingFrame) {
  pass({40, 0, 0, 0, 0, 0, 0, 0}, 1.0f);
  const float averageOfFrameOne = state.leftAverage;
  pass({80, 0, 0, 0, 0, 0, 0, 0}, 1.0f);  // same frame, new values
  EXPECT_EQ(state.prevLeftAverage, averageOfFrameOne);
  EXPECT_EQ(state.leftDeltaHistory[0], state.leftAverage - averageOfFrameOne);
  pass({80, 0, 0, 0, 0, 0, 0, 0}, 1.0f);
  EXPECT_EQ(state.leftChange, state.leftAverage - averageOfFrameOne);
}

TEST_F(WalkStateTest, WalkingNeedsMotionStrictlyAboveTheThreshold) {
  pass({}, 1.0f);
  present({60, 0, 0, 0, 0, 0, 0, 0}, 1.0f);  // same frame: no decision yet
  state.updateLocomotion(link);
  state.walkFThreshold = state.motionLevel;
  present({60, 0, 0, 0, 0, 0, 0, 0}, 2.0f);
  state.updateLocomotion(link);
  EXPECT_EQ(state.walking, 0);

  pass({}, 3.0f);
  state.walkFThreshold = 0.0f;
  pass({}, 4.0f);
  EXPECT_EQ(state.walking, 0) << "no motion is never walking";
}

// Steps are counted on one foot: position 0 alone carries the left side, with
// a maximum of 5 so the normalized load equals the load and the left average
// is a quarter of it.
class StepDetectorTest : public WalkStateTest {
 protected:
  void SetUp() override {
    WalkStateTest::SetUp();
    state.loadMax.fill(5.0f);
  }
  void leftFrame(float load) { frames({load, 0, 0, 0, 0, 0, 0, 0}, 1); }
  void bothFrame(float left, float right) { frames({left, 0, 0, 0, right, 0, 0, 0}, 1); }
};

TEST_F(StepDetectorTest, ArmsOnLoadAndFiresOnQuickLiftOff) {
  leftFrame(5.0f);  // average 1.25, change 1.25: walking, not armed
  EXPECT_EQ(state.walking, 1);
  EXPECT_FALSE(state.leftArmed);
  leftFrame(7.5f);  // average 1.875, change 0.625: arms
  EXPECT_TRUE(state.leftArmed);
  EXPECT_EQ(state.numStep, 0);
  leftFrame(2.5f);  // average 0.625, change 1.25: fires
  EXPECT_EQ(state.numStep, 1);
  EXPECT_FALSE(state.leftArmed);
  leftFrame(0.0f);  // change above the average again, but disarmed
  EXPECT_EQ(state.numStep, 1);
}

TEST_F(StepDetectorTest, ArmingComparesInDoublePrecision) {
  // Average 0.6f and change 0.5f: 0.6f > 0.5 + 0.1 holds in double
  // precision but not in single precision.
  state.prevLeftAverage = 0.1f;
  leftFrame(2.4f);
  ASSERT_EQ(state.leftAverage, 0.6f);
  ASSERT_EQ(state.leftChange, 0.5f);
  EXPECT_TRUE(state.leftArmed);
}

TEST_F(StepDetectorTest, ArmedSideWaitsThroughStillFramesAndBothFeetCanStepAtOnce) {
  bothFrame(5.0f, 5.0f);
  bothFrame(7.5f, 7.5f);
  ASSERT_TRUE(state.leftArmed && state.rightArmed);
  bothFrame(7.5f, 7.5f);  // no motion: not walking, still armed
  EXPECT_EQ(state.walking, 0);
  EXPECT_TRUE(state.leftArmed && state.rightArmed);
  bothFrame(2.5f, 2.5f);
  EXPECT_EQ(state.numStep, 2);
}

TEST_F(StepDetectorTest, ArmingFrameNeverCountsAStep) {
  bothFrame(5.0f, 0.0f);
  bothFrame(7.5f, 0.0f);
  ASSERT_TRUE(state.leftArmed);
  bothFrame(10.0f, 0.0f);  // still rising: re-arms instead of firing
  EXPECT_TRUE(state.leftArmed);
  EXPECT_EQ(state.numStep, 0);
}

TEST_F(StepDetectorTest, StepTotalAtTheTopOfTheRangeWrapsLikeTwosComplement) {
  state.numStep = std::numeric_limits<std::int32_t>::max();
  bothFrame(5.0f, 5.0f);
  bothFrame(7.5f, 7.5f);
  bothFrame(2.5f, 2.5f);
  EXPECT_EQ(state.numStep, std::numeric_limits<std::int32_t>::min() + 1);
}

TEST_F(WalkStateTest, AutomaticCalibrationOnlyWhenSwitchedOnWithExactlyOne) {
  for (std::int32_t setting : {0, 1, 2}) {
    SCOPED_TRACE(setting);
    SensorLink freshLink;
    freshLink.connected = 1;
    WalkState fresh;
    fresh.autoCalibration = setting;
    fresh.loadMax.fill(100.0f);
    // Everything below the zero: loads 0, both change means exactly 0.
    for (int field = 0; field < 8; ++field) {
      freshLink.rawValue[field] = 50.0f;
      freshLink.zeroOffset[field] = 60.0f;
    }
    fresh.updateLocomotion(freshLink);  // a pass with no new frame counter
    EXPECT_EQ(freshLink.zeroOffset[0], setting == 1 ? 50.0f : 60.0f);

    freshLink.rawValue[7] = 250.0f;  // load 0 rises to 200 over its maximum 100
    fresh.updateLocomotion(freshLink);
    EXPECT_EQ(fresh.loadMax[0], setting == 1 ? 200.0f : 100.0f);
    // The normalized load of this call used the old maximum: load 200 (zeroed at 50) or 190
    // (at 60) over 100, times 5, is a quarter of the left sum.
    EXPECT_EQ(fresh.leftAverage, setting == 1 ? 2.5f : 2.375f);
  }
}

// One corrupt frame must not leave a maximum that no load can reach again (and that the settings
// file keeps); a finite load still raises it as before.
TEST_F(WalkStateTest, AutomaticCalibrationRaisesAMaximumOnlyToAFiniteLoad) {
  constexpr float kInfinity = std::numeric_limits<float>::infinity();
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  state.autoCalibration = 1;
  state.loadMax.fill(100.0f);
  frames({kInfinity, kNaN, -kInfinity, 50, 0, 0, 0, 0}, 1);
  EXPECT_EQ(state.loadMax, (Loads{100, 100, 100, 100, 100, 100, 100, 100}));
  link.zeroOffset[kDeviceFieldOfPosition[4]] = -kInfinity;  // a zero taken from a corrupt frame
  frames({0, 0, 0, 0, 0, 0, 0, 150}, 1);
  EXPECT_EQ(state.loadMax, (Loads{100, 100, 100, 100, 100, 100, 100, 150}));
}

TEST_F(WalkStateTest, FrameGateResultTellsWhetherTheCallDecidedOnANewFrame) {
  present({}, 1.0f);
  EXPECT_TRUE(state.updateLocomotion(link));
  EXPECT_FALSE(state.updateLocomotion(link)) << "the same frame again";
  present({}, 3.0f);
  EXPECT_FALSE(state.updateLocomotion(link)) << "a frame lost on the way";
  present({}, 4.0f);
  EXPECT_TRUE(state.updateLocomotion(link));
}

TEST_F(WalkStateTest, NoZeroCaptureWhileDisconnectedOrWalking) {
  state.autoCalibration = 1;
  link.connected = 0;
  link.zeroOffset.fill(60.0f);
  for (auto& raw : link.rawValue) {
    raw = 50.0f;
  }
  state.updateLocomotion(link);
  EXPECT_EQ(link.zeroOffset[0], 60.0f);

  link.connected = 1;
  state.walking = 1;  // from the last advancing frame
  state.updateLocomotion(link);
  EXPECT_EQ(link.zeroOffset[0], 60.0f);
}

TEST_F(WalkStateTest, ZeroMaximaGiveNonFiniteValuesThatClearOutOfTheWindows) {
  state.loadMax.fill(0.0f);
  frames({10, 0, 0, 0, 0, 0, 0, 0}, 1);
  EXPECT_TRUE(std::isinf(state.frontBackHistory[1]) || std::isnan(state.frontBackHistory[1]));
  EXPECT_TRUE(std::isnan(state.headingAngle));

  // The first frame after it still differs from a not-a-number average.
  state.loadMax.fill(100.0f);
  frames({}, WalkState::kDeltaWindow + 1);
  EXPECT_EQ(state.leftDeltaMean, 0.0f);
  EXPECT_EQ(state.headingAngle, 0.0f);
}

TEST(GetWalkState, CreatesOneZeroedInstance) {
  WalkState& state = getWalkState();
  EXPECT_EQ(&state, &getWalkState());
  EXPECT_EQ(state.walking, 0);
  EXPECT_FALSE(state.leftArmed || state.rightArmed);
  EXPECT_EQ(state.loadMax, Loads{});
}

}  // namespace
