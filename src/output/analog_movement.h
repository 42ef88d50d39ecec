#pragma once

#include "output/heading_zone.h"
#include "output/step_cadence.h"

struct WalkState;

// How far walking moves a player on each of three axes, each -1 to 1, as an analog control
// (a VR app's inputs, a gamepad's sticks) takes it.
struct MovementAxes {
  float forward = 0.0f;   // forward +, backward -
  float sideways = 0.0f;  // right +, left -
  float turn = 0.0f;      // turn right +, turn left -

  bool operator==(const MovementAxes&) const = default;
};

// The pace curve: 0 up to a creeping 0.25 steps per second, rising along a
// smoothstep (3x^2 - 2x^3, no kink at either end) to 1 at a brisk 2.5 steps
// per second and above. Monotonic and continuous in the cadence.
float paceMagnitude(double stepsPerSecond);

// The axes for walking at `magnitude` (0 to 1) toward `zone`, as the key
// emulator would move: ahead is forward; in the side-step mode (kMoveModeSideStep)
// backward is backward and the side zones step sideways; in the turning mode
// (kMoveModeTurn) backward turns (right when `turnRight`) and the side zones walk
// forward and sideways, a boundary walking straight ahead.
// walkSpeedFB, walkSpeedLR and rotationSpeed scale the forward/backward,
// sideways and turning axes; one that is not a finite number counts as 0. A
// side-step boundary, or another moveMode, gives no movement.
MovementAxes movementAxes(const WalkState& state, HeadingZone zone, float magnitude,
                          bool turnRight);

// Walking as an analog movement, worked out once a pass for every analog output: direction
// from the same heading zones and movement mode as the key emulator, speed from the pace.
// Main thread only.
//
// The axes change only on a pass that decided on a new device frame, and drop to 0 at once
// when the input stops being live. The pace is slew-limited (0 to full in half a second), so a
// step that changes the measured cadence never makes the speed jump; a stop still drops it to 0
// at once. Walking ends on the second device frame in a row with the walking flag down; a
// single such frame between walking frames is a flicker of the detector and keeps the axes as
// they are.
class AnalogMovement {
 public:
  // One pass, after the locomotion update. `now` is in seconds on a monotonic clock;
  // `newFrame` says the update decided on a new device frame (its frame gate passed);
  // `inputLive` is false while the device is gone, its stream is stalled or walking must not
  // drive input, which stops the movement at once. Returns the axes from this pass on.
  const MovementAxes& step(const WalkState& state, double now, bool newFrame, bool inputLive);

  // Switched off or let go: every axis 0 now.
  void stop();

  const MovementAxes& axes() const { return axes_; }

 private:
  // A single frame with the walking flag down between walking frames is a
  // flicker of the detector; the second one in a row ends the walk.
  static constexpr int kFramesToStop = 2;

  StepCadence cadence_;
  float magnitude_ = 0.0f;      // the pace, slew-limited, 0 to 1
  double magnitudeTime_ = 0.0;  // monotonic seconds of the frame magnitude_ belongs to
  int framesWithoutWalking_ = kFramesToStop;  // consecutive frames with the walking flag down
  HeadingZone heldZone_ = HeadingZone::kOnBoundary;  // side-step mode's last zone
  HeadingZone lastZone_ = HeadingZone::kOnBoundary;
  bool turnRight_ = false;  // the side of the turn, fixed while the heading stays backward
  MovementAxes axes_;
};
