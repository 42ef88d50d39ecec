#include "output/osc_locomotion.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "locomotion/walk_state.h"

namespace {

// Steps per second: below the first nothing moves, from the second on the
// pace is full.
constexpr double kCreepCadence = 0.25;
constexpr double kBriskCadence = 2.5;
// How fast the pace may change, per second (0 to full in half a second), so a
// step that changes the measured cadence never makes the speed jump. A stop
// still drops it to 0 at once.
constexpr double kMostPaceChangePerSecond = 2.0;
// A single frame with the walking flag down between walking frames is a
// flicker of the detector; the second one in a row ends the walk.
constexpr int kFramesToStop = 2;
// Each stop goes out this often, so one lost datagram cannot leave the user
// walking.
constexpr int kStopRepeats = 3;
// While anything moves, all three values are sent again this often (seconds),
// which also mends a lost change.
constexpr double kRefreshSeconds = 0.5;

// The settings file lets "nan" through its 0-to-1 clamp; such a speed moves nothing, so an app
// is never sent a value that is not a number.
float finiteSpeed(float speed) {
  return std::isfinite(speed) ? speed : 0.0f;
}

std::array<float, 3> axisValues(const OscAxes& axes) {
  return {axes.vertical, axes.horizontal, axes.lookHorizontal};
}

}  // namespace

float paceMagnitude(double stepsPerSecond) {
  const double x =
      std::clamp((stepsPerSecond - kCreepCadence) / (kBriskCadence - kCreepCadence), 0.0, 1.0);
  return static_cast<float>(x * x * (3.0 - 2.0 * x));
}

OscAxes oscAxes(const WalkState& state, HeadingZone zone, float magnitude, bool turnRight) {
  // Also keeps negative zeros off the wire.
  if (!(magnitude > 0.0f)) {
    return {};
  }
  const float forward = magnitude * finiteSpeed(state.walkSpeedFB);
  const float sideways = magnitude * finiteSpeed(state.walkSpeedLR);
  if (state.moveMode == kMoveModeTurn) {
    switch (zone) {
      case HeadingZone::kBackward: {
        const float side = turnRight ? 1.0f : -1.0f;
        return {0.0f, 0.0f, side * magnitude * finiteSpeed(state.rotationSpeed)};
      }
      case HeadingZone::kLeft:
        return {forward, -sideways, 0.0f};
      case HeadingZone::kRight:
        return {forward, sideways, 0.0f};
      case HeadingZone::kAhead:
      case HeadingZone::kOnBoundary:
        return {forward, 0.0f, 0.0f};
    }
  }
  if (state.moveMode == kMoveModeSideStep) {
    switch (zone) {
      case HeadingZone::kBackward:
        return {-forward, 0.0f, 0.0f};
      case HeadingZone::kLeft:
        return {0.0f, -sideways, 0.0f};
      case HeadingZone::kRight:
        return {0.0f, sideways, 0.0f};
      case HeadingZone::kAhead:
        return {forward, 0.0f, 0.0f};
      case HeadingZone::kOnBoundary:
        return {};
    }
  }
  return {};
}

OscLocomotion::OscLocomotion(OscSender& sender)
    : sender_(sender),
      lastFrameCounter_(std::numeric_limits<float>::quiet_NaN()),
      framesWithoutWalking_(kFramesToStop) {}

void OscLocomotion::step(const WalkState& state, double now, bool inputLive) {
  if (!inputLive) {
    framesWithoutWalking_ = kFramesToStop;
    magnitude_ = 0.0f;
    magnitudeTime_ = now;
    moveTo({}, now);
    return;
  }
  cadence_.update(state.numStep, now);
  // Passes between two device frames see the same state again.
  if (state.lastFrameCounter == lastFrameCounter_) {
    return;
  }
  lastFrameCounter_ = state.lastFrameCounter;

  framesWithoutWalking_ =
      state.walking > 0 ? 0 : std::min(framesWithoutWalking_ + 1, kFramesToStop);
  if (framesWithoutWalking_ >= kFramesToStop) {
    magnitude_ = 0.0f;
    magnitudeTime_ = now;
    moveTo({}, now);
    return;
  }
  if (framesWithoutWalking_ > 0) {
    moveTo(sent_, now);
    return;
  }

  const double target = paceMagnitude(cadence_.stepsPerSecond(now));
  const double most = kMostPaceChangePerSecond * (now - magnitudeTime_);
  magnitude_ = static_cast<float>(std::clamp(target, magnitude_ - most, magnitude_ + most));
  magnitudeTime_ = now;

  // On a boundary the side-step mode keeps going the way it went, as its held
  // keys do.
  HeadingZone zone = headingZone(state);
  if (state.moveMode == kMoveModeSideStep) {
    if (zone == HeadingZone::kOnBoundary) {
      zone = heldZone_;
    } else {
      heldZone_ = zone;
    }
  }
  // A backward lean turns toward its side. The heading of a lean straight
  // back wavers across +-180 degrees, so the side is taken on entering the
  // backward zone and kept until the heading leaves it; the turn would
  // otherwise swing between left and right.
  if (zone == HeadingZone::kBackward && lastZone_ != HeadingZone::kBackward) {
    turnRight_ = state.headingAngle > 0.0f;
  }
  lastZone_ = zone;
  moveTo(oscAxes(state, zone, magnitude_, turnRight_), now);
}

void OscLocomotion::stop() {
  framesWithoutWalking_ = kFramesToStop;
  magnitude_ = 0.0f;
  moveTo({}, refreshedAt_);
}

void OscLocomotion::moveTo(const OscAxes& axes, double now) {
  if (axes == OscAxes{}) {
    if (sentKnown_ && sent_ == axes) {
      return;
    }
    for (int i = 0; i < kStopRepeats; ++i) {
      sendAll(axes);
    }
    refreshedAt_ = now;
    return;
  }
  if (!sentKnown_ || now - refreshedAt_ >= kRefreshSeconds) {
    sendAll(axes);
    refreshedAt_ = now;
    return;
  }
  const std::array<float, 3> values = axisValues(axes);
  const std::array<float, 3> sentValues = axisValues(sent_);
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (values[i] != sentValues[i]) {
      sender_.sendFloat(kOscAxisAddresses[i], values[i]);
    }
  }
  sent_ = axes;
}

void OscLocomotion::sendAll(const OscAxes& axes) {
  const std::array<float, 3> values = axisValues(axes);
  for (std::size_t i = 0; i < values.size(); ++i) {
    sender_.sendFloat(kOscAxisAddresses[i], values[i]);
  }
  sent_ = axes;
  sentKnown_ = true;
}
