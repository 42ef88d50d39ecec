#pragma once

#include "output/movement_axes.h"
#include "platform/gamepad.h"

// Tilts a stick must clear before games take it: two-stick pads' deadzones lie around a quarter
// of full tilt (0.24 on the common ones), so any walking starts a little beyond.
inline constexpr float kPadWalkingTilt = 0.3f;

// The sticks for the analog movement's axes: the left stick walks (forward is negative Y) and
// steps sideways, the right stick's X turns. An axis at 0 leaves its stick centred; any other
// value tilts it to kPadWalkingTilt plus the rest of the way in proportion to the value, so the
// pace and the speed settings scale only what lies beyond the deadzone.
PadSticks padSticks(const MovementAxes& axes);

// Moves the virtual gamepad's sticks with the analog movement. Main thread only.
class GamepadLocomotion {
 public:
  // Takes the pad as it was made: centred.
  explicit GamepadLocomotion(Gamepad& pad);

  // One pass: the sticks follow `axes`; the pad hears only of a change.
  void send(const MovementAxes& axes);

  // Switched off, let go or exiting: both sticks centred.
  void centre() { send({}); }

  const PadSticks& sent() const { return sent_; }

 private:
  Gamepad& pad_;
  PadSticks sent_;
};
