#include "output/walk_intent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>

#include "locomotion/walk_state.h"
#include "settings/settings_file.h"

namespace {

// A person of 3 calibrated maxima (about 60 kg with the default maxima) whose feet the tests
// place directly, frame by frame; the heading comes from the balances the tests set.
class WalkIntentTest : public ::testing::Test {
 protected:
  static constexpr double kWeight = 3.0;

  void SetUp() override { loadSettingsFromText(state, ""); }

  // Each foot's share of the body weight, spread evenly over its four cells.
  void place(double left, double right) {
    for (int k = 0; k < WalkState::kSensorCount; ++k) {
      const double share = k < 4 ? left : right;
      state.load[k] = static_cast<float>(share * kWeight / 4.0 * state.loadMax[k]);
    }
  }
  // One frame at `timeMs`; returns whether the intent is moving after it.
  bool frame(std::int64_t timeMs, double left, double right) {
    place(left, right);
    return intent.step(state, true, true, timeMs).moving;
  }
  // Holds the feet for `ms` at `rateHz`; returns the time the intent first moved, if it did.
  std::optional<std::int64_t> hold(double left, double right, std::int64_t ms, double rateHz) {
    std::optional<std::int64_t> movedAt;
    for (const std::int64_t end = nowMs + ms; nowMs < end; nowMs = next(rateHz)) {
      if (frame(nowMs, left, right) && !movedAt) {
        movedAt = nowMs;
      }
    }
    return movedAt;
  }
  std::int64_t next(double rateHz) {
    ++frames;
    return start + static_cast<std::int64_t>(std::llround(frames * 1000.0 / rateHz));
  }
  // Both feet on the platform long enough for the weight to be known.
  void standSettled(double rateHz) {
    start = nowMs;
    frames = 0;
    hold(0.5, 0.5, 1000, rateHz);
  }

  // Walking in place at `stepsPerSecond` for `ms`, each foot on the platform for 62 % of a
  // stride, the weight handed over evenly during double support. Starts with the left foot
  // leaving from double support. Returns when the intent stopped moving, if it did.
  std::optional<std::int64_t> walk(double stepsPerSecond, std::int64_t ms, double rateHz) {
    const double stride = 2000.0 / stepsPerSecond;
    const double stance = 0.62 * stride;
    const double doubleSupport = stance - stride / 2.0;
    const std::int64_t walkStart = nowMs;
    std::optional<std::int64_t> stoppedAt;
    bool moved = false;
    for (const std::int64_t end = nowMs + ms; nowMs < end; nowMs = next(rateHz)) {
      // Stride time with the left foot landing at 0 and the right at half a stride; the walk
      // starts just as the right foot has taken the weight: the left leaves.
      const double t = std::fmod(static_cast<double>(nowMs - walkStart) + stance, stride);
      double left = 0.0;
      double right = 0.0;
      if (t < doubleSupport) {  // right trailing, left leading
        left = t / doubleSupport;
        right = 1.0 - left;
      } else if (t < stride / 2.0) {
        left = 1.0;
      } else if (t < stance) {  // left trailing, right leading
        right = (t - stride / 2.0) / doubleSupport;
        left = 1.0 - right;
      } else {
        right = 1.0;
      }
      const bool moving = frame(nowMs, left, right);
      moved = moved || moving;
      if (moved && !moving && !stoppedAt) {
        stoppedAt = nowMs;
      }
    }
    return stoppedAt;
  }

  WalkState state;
  WalkIntent intent;
  std::int64_t nowMs = 0;
  std::int64_t start = 0;
  std::int64_t frames = 0;
};

TEST_F(WalkIntentTest, SteppingOnStandingAndShiftingTheWeightStartNothing) {
  for (const double rateHz : {25.0, 100.0}) {
    SCOPED_TRACE(rateHz);
    intent = WalkIntent{};
    nowMs = 0;
    EXPECT_FALSE(hold(0.0, 0.0, 500, rateHz));
    // One foot on while the other is still on the floor, then both.
    EXPECT_FALSE(hold(0.0, 0.4, 400, rateHz));
    EXPECT_FALSE(hold(0.2, 0.8, 200, rateHz));
    EXPECT_FALSE(hold(0.5, 0.5, 1000, rateHz));
    // Weight shifts: the resting foot keeps its leg's weight.
    for (const double resting : {0.3, 0.15, 0.08, 0.04}) {
      SCOPED_TRACE(resting);
      EXPECT_FALSE(hold(resting, 1.0 - resting, 800, rateHz));
      EXPECT_FALSE(hold(0.5, 0.5, 400, rateHz));
      EXPECT_FALSE(hold(1.0 - resting, resting, 800, rateHz));
      EXPECT_FALSE(hold(0.5, 0.5, 400, rateHz));
    }
  }
}

TEST_F(WalkIntentTest, AStepStartsWalkingOnceTheFootHasLeft) {
  for (const double rateHz : {25.0, 50.0, 100.0}) {
    SCOPED_TRACE(rateHz);
    intent = WalkIntent{};
    nowMs = 0;
    standSettled(rateHz);
    EXPECT_FALSE(frame(nowMs = next(rateHz), 0.1, 0.9));
    EXPECT_FALSE(frame(nowMs = next(rateHz), 0.02, 0.98)) << "still on the platform";
    // In the air from this frame on: walking a moment later (12 ms, the next frame at most).
    const std::int64_t liftMs = nowMs = next(rateHz);
    std::optional<std::int64_t> movedMs;
    for (; !movedMs && nowMs - liftMs < 100; nowMs = next(rateHz)) {
      if (frame(nowMs, 0.0, 1.0)) {
        movedMs = nowMs;
      }
    }
    ASSERT_TRUE(movedMs);
    EXPECT_GE(*movedMs - liftMs, 12);
    EXPECT_LE(*movedMs - liftMs, 40);
    EXPECT_EQ(intent.steps(), 1);
  }
}

TEST_F(WalkIntentTest, WalkingCarriesOnThroughEveryStrideAndStopsWithinHalfAStep) {
  struct Case {
    double stepsPerSecond;
    double rateHz;
  };
  const Case cases[] = {{0.8, 25.0}, {1.0, 100.0}, {1.6, 50.0}, {2.6, 25.0}, {2.6, 100.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.stepsPerSecond << " steps/s at " << c.rateHz << " Hz");
    intent = WalkIntent{};
    nowMs = 0;
    standSettled(c.rateHz);
    // Four strides, up to the moment the left foot lands again.
    const double strideMs = 2000.0 / c.stepsPerSecond;
    const auto walkMs = static_cast<std::int64_t>(std::llround(4.38 * strideMs));
    EXPECT_FALSE(walk(c.stepsPerSecond, walkMs, c.rateHz)) << "an interruption while walking";
    EXPECT_TRUE(intent.intent().moving);
    EXPECT_NEAR(static_cast<double>(intent.steps()), 8.0, 1.0);
    // The last step lands; the weight evens out over 0.3 s and the feet stay.
    const std::int64_t landedMs = nowMs;
    std::optional<std::int64_t> stoppedMs;
    while (nowMs - landedMs < 1500 && !stoppedMs) {
      const double lead = 0.5 * std::min(1.0, static_cast<double>(nowMs - landedMs) / 300.0);
      if (!frame(nowMs, lead, 1.0 - lead)) {
        stoppedMs = nowMs;
      }
      nowMs = next(c.rateHz);
    }
    ASSERT_TRUE(stoppedMs);
    const double halfStepMs = 500.0 / c.stepsPerSecond;
    EXPECT_LE(static_cast<double>(*stoppedMs - landedMs), std::max(200.0, halfStepMs) * 1.5);
  }
}

TEST_F(WalkIntentTest, AnEmptyPlatformOrAFootOnTheFloorStopsAtOnce) {
  standSettled(25.0);
  walk(1.2, 3000, 25.0);
  ASSERT_TRUE(intent.intent().moving);
  // The swing foot goes to the floor and takes weight there: stepping off, within two frames.
  frame(nowMs = next(25.0), 0.0, 0.45);
  EXPECT_FALSE(frame(nowMs = next(25.0), 0.0, 0.45));
  // No step starts again until both feet stand on the platform again.
  EXPECT_FALSE(hold(0.0, 0.9, 200, 25.0));
  EXPECT_FALSE(frame(nowMs = next(25.0), 0.0, 0.0));
  EXPECT_EQ(intent.feet().bodyWeight(), 0.0);
}

TEST_F(WalkIntentTest, LostInputStopsAndTheNextStepStartsAgain) {
  standSettled(25.0);
  walk(1.2, 3000, 25.0);
  ASSERT_TRUE(intent.intent().moving);
  place(0.5, 0.5);
  EXPECT_FALSE(intent.step(state, false, false, nowMs).moving);
  EXPECT_EQ(intent.intent().pace, 0.0f);
}

TEST_F(WalkIntentTest, TheFlagModelFollowsTheWalkingFlagAndTheAngleAsTheyStand) {
  intent.setModel(MovementModel::kFlag);
  state.walking = 1;
  state.headingAngle = 45.0f;  // on the forward-right boundary
  EXPECT_TRUE(intent.step(state, false, true, 0).moving);
  EXPECT_EQ(intent.intent().zone, HeadingZone::kOnBoundary);
  state.walking = 0;
  EXPECT_FALSE(intent.step(state, false, true, 1).moving);
}

// The heading from the balances the tests set: `lateral` left minus right, `frontBack` front
// minus back, in normalized loads, against a mean cell load of 2.
class WalkIntentZoneTest : public WalkIntentTest {
 protected:
  HeadingZone lean(double angleDegrees, std::int64_t ms) {
    const double radians = angleDegrees / 180.0 * 3.14159265359;
    state.lateralHistory[0] = static_cast<float>(-std::sin(radians));
    state.frontBackHistory[0] = static_cast<float>(std::cos(radians));
    state.leftAverage = 2.0f;
    state.rightAverage = 2.0f;
    for (const std::int64_t end = nowMs + ms; nowMs < end; nowMs = next(25.0)) {
      place(0.5, 0.5);
      intent.step(state, true, true, nowMs);
    }
    return intent.intent().zone;
  }
};

TEST_F(WalkIntentZoneTest, AZoneIsTakenWhenTheLeanIsClearOfItsBoundary) {
  // Standing, the zone follows the lean at once, as far as it is clear of a boundary.
  EXPECT_EQ(lean(0.0, 1200), HeadingZone::kAhead);
  EXPECT_EQ(lean(-40.0, 1200), HeadingZone::kAhead);
  EXPECT_EQ(lean(-50.0, 1200), HeadingZone::kAhead);  // within 8 degrees of -45
  EXPECT_EQ(lean(-60.0, 1200), HeadingZone::kLeft);
  EXPECT_EQ(lean(-44.0, 1200), HeadingZone::kLeft);  // within 8 degrees: kept
  EXPECT_EQ(lean(-30.0, 1200), HeadingZone::kAhead);
  // Leaning back over the right side turns right.
  EXPECT_EQ(lean(100.0, 1200), HeadingZone::kRight);
  EXPECT_EQ(lean(170.0, 1200), HeadingZone::kBackward);
  EXPECT_TRUE(intent.intent().turnRight);
  // Swaying across straight back keeps the side taken on entering.
  EXPECT_EQ(lean(-170.0, 1200), HeadingZone::kBackward);
  EXPECT_TRUE(intent.intent().turnRight);
}

TEST_F(WalkIntentZoneTest, NoLeanAtAllIsStraightAhead) {
  lean(-90.0, 1200);
  state.lateralHistory[0] = 0.01f;
  state.frontBackHistory[0] = -0.01f;
  for (const std::int64_t end = nowMs + 1200; nowMs < end; nowMs = next(25.0)) {
    place(0.5, 0.5);
    intent.step(state, true, true, nowMs);
  }
  EXPECT_EQ(intent.intent().zone, HeadingZone::kAhead);
}

TEST(MovementModelNames, ReadBackAsWritten) {
  for (const MovementModel model : {MovementModel::kSteady, MovementModel::kFlag}) {
    MovementModel read =
        model == MovementModel::kFlag ? MovementModel::kSteady : MovementModel::kFlag;
    EXPECT_TRUE(parseMovementModel(movementModelName(model), read));
    EXPECT_EQ(read, model);
  }
  MovementModel unchanged = MovementModel::kFlag;
  EXPECT_FALSE(parseMovementModel("Steady", unchanged));
  EXPECT_EQ(unchanged, MovementModel::kFlag);
}

}  // namespace
