#include "output/pace.h"

#include <algorithm>

namespace {

// Steps per second: below the first nothing moves, from the second on the
// pace is full.
constexpr double kCreepCadence = 0.25;
constexpr double kBriskCadence = 2.5;
// How fast the pace may change, per second.
constexpr double kMostPaceChangePerSecond = 2.0;

}  // namespace

float paceMagnitude(double stepsPerSecond) {
  const double x =
      std::clamp((stepsPerSecond - kCreepCadence) / (kBriskCadence - kCreepCadence), 0.0, 1.0);
  return static_cast<float>(x * x * (3.0 - 2.0 * x));
}

float slewedPace(float pace, float target, double seconds) {
  const double most = kMostPaceChangePerSecond * std::max(seconds, 0.0);
  return static_cast<float>(std::clamp(static_cast<double>(target), pace - most, pace + most));
}
