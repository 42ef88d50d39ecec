/*
 * Turns each decided frame into a WalkSample in the fixed ring, dropping the oldest once full, and
 * bumps the version so the graph's repaint gate sees a change.
 */
#include "graph/walk_history.h"

#include "locomotion/walk_state.h"
#include "output/walk_intent.h"

void WalkHistory::record(const WalkState& state, const WalkIntent& intent, std::int64_t timeMs) {
  WalkSample sample;
  sample.timeMs = timeMs;
  sample.motionLevel = state.motionLevel;
  sample.headingAngle = state.headingAngle;
  sample.leftAverage = state.leftAverage;
  sample.rightAverage = state.rightAverage;
  sample.frontBackMean = state.frontBackMean;
  sample.lateralMean = state.lateralMean;
  sample.walking = state.walking == 1;
  sample.moving = intent.intent().moving;
  sample.leftDown = intent.feet().down(Foot::kLeft);
  sample.rightDown = intent.feet().down(Foot::kRight);
  // Each foot counts at most one step a frame; a total reset on the panel is no step.
  const std::uint32_t counted =
      static_cast<std::uint32_t>(state.numStep) - static_cast<std::uint32_t>(lastStepTotal_);
  // The first sample kept has no earlier total to compare with, so it never shows a step.
  sample.step = count_ > 0 && (counted == 1 || counted == 2);
  lastStepTotal_ = state.numStep;
  // When full the oldest slot is dropped: first_ 4095 advances to 0.
  if (count_ == kCapacity) {
    first_ = (first_ + 1) % kCapacity;
    --count_;
  }
  samples_[(first_ + count_) % kCapacity] = sample;
  ++count_;
  ++version_;
}

void WalkHistory::clear() {
  first_ = 0;
  count_ = 0;
  // Bumped so that the emptied graph is repainted.
  ++version_;
}
