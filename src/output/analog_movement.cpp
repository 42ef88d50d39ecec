#include "output/analog_movement.h"

#include <algorithm>
#include <cmath>

#include "locomotion/walk_state.h"

namespace {

// Steps per second: below the first nothing moves, from the second on the
// pace is full.
constexpr double kCreepCadence = 0.25;
constexpr double kBriskCadence = 2.5;
// How fast the pace may change, per second (0 to full in half a second).
constexpr double kMostPaceChangePerSecond = 2.0;

// The settings file lets "nan" through its 0-to-1 clamp; such a speed moves nothing, so an
// output is never given a value that is not a number.
float finiteSpeed(float speed) {
  return std::isfinite(speed) ? speed : 0.0f;
}

}  // namespace

float paceMagnitude(double stepsPerSecond) {
  const double x =
      std::clamp((stepsPerSecond - kCreepCadence) / (kBriskCadence - kCreepCadence), 0.0, 1.0);
  return static_cast<float>(x * x * (3.0 - 2.0 * x));
}

MovementAxes movementAxes(const WalkState& state, HeadingZone zone, float magnitude,
                          bool turnRight) {
  // Also keeps negative zeros away from the outputs.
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

const MovementAxes& AnalogMovement::step(const WalkState& state, double now, bool newFrame,
                                         bool inputLive) {
  if (!inputLive) {
    stop();
    magnitudeTime_ = now;
    return axes_;
  }
  cadence_.update(state.numStep, now);
  // Passes between two device frames see the same decision again.
  if (!newFrame) {
    return axes_;
  }
  framesWithoutWalking_ =
      state.walking > 0 ? 0 : std::min(framesWithoutWalking_ + 1, kFramesToStop);
  if (framesWithoutWalking_ >= kFramesToStop) {
    stop();
    magnitudeTime_ = now;
    return axes_;
  }
  if (framesWithoutWalking_ > 0) {
    return axes_;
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
  axes_ = movementAxes(state, zone, magnitude_, turnRight_);
  return axes_;
}

void AnalogMovement::stop() {
  framesWithoutWalking_ = kFramesToStop;
  magnitude_ = 0.0f;
  axes_ = {};
}
