#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "output/heading_zone.h"
#include "output/step_cadence.h"
#include "platform/osc_sender.h"

struct WalkState;

// The three OSC inputs of a VR app that move the user, each -1 to 1. An app
// keeps the last value it got until told 0.
struct OscAxes {
  float vertical = 0.0f;        // "/input/Vertical": forward +, backward -
  float horizontal = 0.0f;      // "/input/Horizontal": right +, left -
  float lookHorizontal = 0.0f;  // "/input/LookHorizontal": turn right +, turn left -

  bool operator==(const OscAxes&) const = default;
};

inline constexpr std::array<std::string_view, 3> kOscAxisAddresses = {
    "/input/Vertical", "/input/Horizontal", "/input/LookHorizontal"};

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
OscAxes oscAxes(const WalkState& state, HeadingZone zone, float magnitude, bool turnRight);

// Moves a VR app over OSC from the walking state: direction from the same
// heading zones and movement mode as the key emulator, speed from the pace.
// Main thread only.
//
// Rate: messages go out only on passes that see a new device frame, and only
// for axes whose value changed, plus all three current values about twice a
// second while any is non-zero; while everything is 0 nothing is sent.
// Stop: whenever every axis becomes 0 (walking ended, input lost, switched
// off) all three zeros are sent three times, in case a datagram is lost.
// Walking ends on the second device frame in a row with the walking flag down;
// a single such frame between walking frames is a flicker of the detector and
// keeps the values as they are.
class OscLocomotion {
 public:
  // `sender` must be open already.
  explicit OscLocomotion(OscSender& sender);

  // One pass, after the locomotion update. `now` is in seconds on a monotonic
  // clock; `inputLive` is false while the device is gone or its stream is
  // stalled, which stops the movement at once. May run on passes that do no
  // locomotion update (a lost device).
  void step(const WalkState& state, double now, bool inputLive);

  // Switched off or exiting: every axis to 0 now, if it is not 0 already.
  void stop();

  // The values last sent.
  const OscAxes& sent() const { return sent_; }

 private:
  void moveTo(const OscAxes& axes, double now);
  void sendAll(const OscAxes& axes);

  OscSender& sender_;
  StepCadence cadence_;
  float magnitude_ = 0.0f;      // the pace, slew-limited, 0 to 1
  double magnitudeTime_ = 0.0;  // monotonic seconds of the frame magnitude_ belongs to
  float lastFrameCounter_;      // of the last frame seen; NaN before the first
  int framesWithoutWalking_;    // consecutive frames with the walking flag down
  HeadingZone heldZone_ = HeadingZone::kOnBoundary;  // side-step mode's last zone
  HeadingZone lastZone_ = HeadingZone::kOnBoundary;
  bool turnRight_ = false;  // the side of the turn, fixed while the heading stays backward
  OscAxes sent_;
  bool sentKnown_ = false;    // false until the app was told anything
  double refreshedAt_ = 0.0;  // monotonic seconds of the last sending of all three
};
