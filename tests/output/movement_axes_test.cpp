#include "output/movement_axes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "default_settings.h"
#include "locomotion/walk_state.h"
#include "output/heading_zone.h"
#include "output/pace.h"
#include "output/step_cadence.h"
#include "output/walk_intent.h"
#include "settings/settings_file.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The settings of a fresh settings file, in movement mode `moveMode`.
WalkState defaults(std::int32_t moveMode) {
  WalkState state = defaultSettings();
  state.moveMode = moveMode;
  return state;
}

// The axes of walking toward `zone` at `pace`.
MovementAxes axesAt(const WalkState& state, HeadingZone zone, float pace, bool turnRight) {
  return movementAxes(state,
                      Intent{.moving = true, .zone = zone, .turnRight = turnRight, .pace = pace});
}

TEST(PaceCurve, RisesSmoothlyFromACreepToFullAtABriskPace) {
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

TEST(MovementAxesMapping, MovesAsTheKeysWouldInBothMovementModes) {
  struct Case {
    std::int32_t moveMode;
    HeadingZone zone;
    float heading;
    MovementAxes axes;  // at magnitude 0.5 with the default speeds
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
    EXPECT_EQ(axesAt(state, c.zone, 0.5f, c.heading > 0.0f), c.axes);
    EXPECT_EQ(axesAt(state, c.zone, 0.0f, c.heading > 0.0f), MovementAxes{});
  }
}

TEST(MovementAxesMapping, SpeedsScaleTheirOwnAxes) {
  WalkState state = defaults(kMoveModeTurn);
  state.walkSpeedFB = 1.0f;
  state.walkSpeedLR = 0.5f;
  state.rotationSpeed = 1.0f;
  state.headingAngle = -60.0f;
  EXPECT_EQ(axesAt(state, HeadingZone::kLeft, 1.0f, false), (MovementAxes{1.0f, -0.5f, 0.0f}));
  EXPECT_EQ(axesAt(state, HeadingZone::kBackward, 1.0f, true), (MovementAxes{0.0f, 0.0f, 1.0f}));
}

TEST(MovementAxesMapping, ASpeedThatIsNoNumberMovesNothingOnItsAxis) {
  WalkState state;
  loadSettingsFromText(state,
                       "[param]\nwalkSpeedFB=nan\nrotationSpeed=nan\n[emulation]\nmoveMode=1\n");
  ASSERT_TRUE(std::isnan(state.walkSpeedFB));
  ASSERT_TRUE(std::isnan(state.rotationSpeed));
  EXPECT_EQ(axesAt(state, HeadingZone::kLeft, 0.5f, false), (MovementAxes{0.0f, -0.04f, 0.0f}));
  EXPECT_EQ(axesAt(state, HeadingZone::kAhead, 0.5f, false), MovementAxes{});
  EXPECT_EQ(axesAt(state, HeadingZone::kBackward, 0.5f, true), MovementAxes{});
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

}  // namespace
