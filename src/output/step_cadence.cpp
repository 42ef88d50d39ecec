#include "output/step_cadence.h"

#include <algorithm>

namespace {

// Steps further apart than this belong to different runs of walking.
constexpr double kPauseSeconds = 2.0;
// The most steps one update can add: one per foot on the same frame.
constexpr std::int32_t kMostStepsPerUpdate = 2;

}  // namespace

void StepCadence::update(std::int32_t numStep, double now) {
  if (lastTotal_) {
    const std::int64_t added = static_cast<std::int64_t>(numStep) - *lastTotal_;
    for (std::int64_t i = 0; added <= kMostStepsPerUpdate && i < added; ++i) {
      std::shift_right(stepTimes_.begin(), stepTimes_.end(), 1);
      stepTimes_[0] = now;
      stepCount_ = std::min(stepCount_ + 1, kKeptSteps);
    }
  }
  lastTotal_ = numStep;
}

double StepCadence::stepsPerSecond(double now) const {
  if (stepCount_ == 0) {
    return 0.0;
  }
  int intervals = 0;
  while (intervals + 1 < stepCount_ &&
         stepTimes_[intervals] - stepTimes_[intervals + 1] <= kPauseSeconds) {
    ++intervals;
  }
  const double span = stepTimes_[0] - stepTimes_[intervals];
  double rate = 1.0 / kPauseSeconds;
  if (intervals > 0) {
    // Only the two feet of one frame: no interval to measure yet.
    rate = span > 0.0 ? intervals / span : 1.0 / kPauseSeconds;
  }
  const double sinceLast = now - stepTimes_[0];
  if (sinceLast > 0.0) {
    rate = std::min(rate, 1.0 / sinceLast);
  }
  return rate;
}
