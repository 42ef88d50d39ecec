#pragma once

#include <array>
#include <cstdint>
#include <optional>

// The walking pace in steps per second, measured from the step total and a
// monotonic clock. Main thread only.
class StepCadence {
 public:
  // Notes the step total at `now` (seconds on a monotonic clock). A rise by 1
  // or 2 is steps taken now (both feet may count on one frame); any other
  // change (the panel's reset, a loaded settings file) only resynchronises.
  void update(std::int32_t numStep, double now);

  // The mean rate over the last run of up to four step intervals (about two
  // seconds at a walking pace; a pause of more than 2 s starts a new run),
  // 0.5 for a lone step. Once the next step is overdue the rate falls as
  // 1 / (seconds since the last step), so it sinks smoothly toward 0 when the
  // steps stop coming. 0 before any step.
  double stepsPerSecond(double now) const;

 private:
  static constexpr int kKeptSteps = 5;

  std::array<double, kKeptSteps> stepTimes_{};  // newest first
  int stepCount_ = 0;                           // entries of stepTimes_ in use
  std::optional<std::int32_t> lastTotal_;
};
