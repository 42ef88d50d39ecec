/*
 * Checks that padSticks turns movement axes into stick tilts and that GamepadLocomotion moves the
 * fake pad only when the tilts it computes differ from the last ones it sent. Any nonzero axis,
 * however small, jumps past the deadzone. A NaN axis reads as no movement.
 */
#include "output/gamepad_locomotion.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "platform/fake/fake_gamepad.h"

namespace {

// Each case gives the exact stick values expected, including their signs, so any change to the
// rounding or to the axis-to-stick mapping shows up here.
TEST(PadSticks, AnyMovementClearsTheDeadzoneAndTheRestScalesBeyondIt) {
  struct Case {
    MovementAxes axes;
    PadSticks sticks;
  };
  // tilt = 0.3 + 0.7 * |axis|, times 32767, rounded; forward is negative Y.
  const Case cases[] = {
      {{0.0f, 0.0f, 0.0f}, {0, 0, 0}},
      {{0.001f, 0.0f, 0.0f}, {0, -9853, 0}},
      {{0.25f, 0.0f, 0.0f}, {0, -15564, 0}},  // full pace at the default walkSpeedFB
      {{-0.25f, 0.0f, 0.0f}, {0, 15564, 0}},
      {{1.0f, 0.0f, 0.0f}, {0, -32767, 0}},
      {{0.0f, -0.08f, 0.0f}, {-11665, 0, 0}},  // full pace at the default walkSpeedLR
      {{0.0f, 0.08f, 0.0f}, {11665, 0, 0}},
      {{0.125f, -0.04f, 0.0f}, {-10748, -12697, 0}},
      {{0.0f, 0.0f, 0.05f}, {0, 0, 10977}},  // full pace at the default rotationSpeed
      {{0.0f, 0.0f, -0.05f}, {0, 0, -10977}},
      {{0.0f, 0.0f, 2.0f}, {0, 0, 32767}},
      {{std::numeric_limits<float>::quiet_NaN(), -0.0f, 0.0f}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.axes.forward << " " << c.axes.sideways << " " << c.axes.turn);
    // The trace prints the three axes so a failing row can be found among the cases.
    EXPECT_EQ(padSticks(c.axes), c.sticks);
  }
}

TEST(GamepadLocomotion, MovesThePadOnlyWhenTheSticksChange) {
  GamepadFake pad;
  GamepadLocomotion sticks(pad);
  // The pad starts centred, so sending all-zero axes matches what it already has and produces no
  // move.
  sticks.send({});
  EXPECT_TRUE(pad.moves.empty());  // made centred: nothing to tell
  sticks.send({0.2f, 0.0f, 0.0f});
  // The repeated identical send is dropped, and so is the second centre() call.
  sticks.send({0.2f, 0.0f, 0.0f});
  sticks.send({0.2f, 0.0f, 0.01f});
  sticks.centre();
  sticks.centre();
  // The expected moves are computed with padSticks itself, so this test checks only the change
  // filtering and not the scaling.
  const PadSticks walking = padSticks({0.2f, 0.0f, 0.0f});
  const PadSticks turning = padSticks({0.2f, 0.0f, 0.01f});
  EXPECT_EQ(pad.moves, (std::vector<PadSticks>{walking, turning, {}}));
}

}  // namespace
