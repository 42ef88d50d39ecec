#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "locomotion/movement_model.h"
#include "output/foot_contact.h"
#include "output/heading_zone.h"
#include "output/step_cadence.h"

struct WalkState;

// What walking asks of every output on a pass: keys, mouse turn, gamepad, OSC and the graph
// follow this and decide nothing of their own.
struct Intent {
  bool moving = false;
  // Where the walk goes. The flag model may stand on a boundary; the steady one never does.
  HeadingZone zone = HeadingZone::kAhead;
  // The side of the turn, taken on entering the backward zone and kept through the lean.
  bool turnRight = false;
  // How fast, 0 to 1, from the cadence of the steps (slew-limited).
  float pace = 0.0f;
  // The heading the zone was taken from, degrees: the mean over the last stride (steady), the
  // walking state's angle (flag).
  float headingAngle = 0.0f;
};

// The one decision a pass makes of walking. Main thread only.
//
// Steady: walking starts with a step (a foot leaves the platform while the other carries the
// body, once both feet stood on it), carries on across the whole stride, and stops when the
// load stops moving between two feet on the platform, when a foot stays down far longer than
// the walk's own double support, when the platform empties or someone steps off. The direction
// is the heading over the last stride, taken only when the lean is clear of a boundary and has
// stayed so for a fifth of a second; the pace comes from the steps themselves. Every duration
// is in milliseconds, so the same walk decides the same at any frame rate.
//
// Flag: moving while the walking flag is up, toward the zone of the walking state's angle.
class WalkIntent {
 public:
  void setModel(MovementModel model);
  MovementModel model() const { return model_; }

  // One pass at `nowMs` (milliseconds on a clock that never goes back), after the locomotion
  // update. `newFrame` says it decided on a new device frame; `inputLive` false (the device
  // gone or stalled, outputs held) stops everything at once.
  const Intent& step(const WalkState& state, bool newFrame, bool inputLive, std::int64_t nowMs);

  // Let go: nothing moves from now on until walking starts again.
  void stop(std::int64_t nowMs);

  const Intent& intent() const { return intent_; }
  const FootContact& feet() const { return feet_; }
  // Foot events of the last new frame.
  int footEventCount() const { return footEvents_; }
  // Steps the intent took: every foot leaving the platform while walking (steady), the step
  // total's steps while the flag is up (flag).
  std::int64_t steps() const { return steps_; }

 private:
  struct HeadingSample {
    std::int64_t timeMs;
    float lateral;
    float frontBack;
    float meanCellLoad;
    bool even;  // standing evenly on both feet
  };
  static constexpr std::size_t kHeadingCapacity = 1024;

  void stepFlag(const WalkState& state, bool newFrame, std::int64_t nowMs);
  void stepSteady(const WalkState& state, bool newFrame, std::int64_t nowMs);
  void followFeet(std::int64_t nowMs);
  bool atRest(std::int64_t nowMs) const;
  void recordHeading(const WalkState& state, std::int64_t nowMs);
  void followZone(const WalkState& state, std::int64_t nowMs);
  void followPace(std::int64_t stepCount, std::int64_t nowMs);
  void startMoving(std::int64_t nowMs);
  void stopMoving(std::int64_t nowMs);
  std::int64_t stepPeriodMs() const;

  MovementModel model_ = MovementModel::kSteady;
  Intent intent_;
  FootContact feet_;
  int footEvents_ = 0;
  std::int64_t steps_ = 0;

  StepCadence cadence_;
  double paceTimeMs_ = 0.0;  // when the pace last changed

  // Steady model: the last foot events and the walk's own double support.
  std::int64_t walkStartMs_ = 0;
  std::int64_t lastOffMs_ = -1;
  std::int64_t lastEventMs_ = -1;
  std::int64_t doubleSupportSinceMs_ = -1;         // -1 outside a double support while moving
  Foot trailing_ = Foot::kLeft;                    // in a double support: the foot down before it
  std::array<std::int64_t, 4> doubleSupportMs_{};  // the last ones, newest first
  int doubleSupportCount_ = 0;
  std::array<std::int64_t, 4> stepIntervalMs_{};  // between foot-offs, newest first
  int stepIntervalCount_ = 0;

  // The recent share of the trailing foot, to see the load settle.
  struct ShareSample {
    std::int64_t timeMs;
    double trailingShare;
  };
  std::array<ShareSample, 64> shares_{};
  std::size_t shareCount_ = 0;
  std::size_t shareNext_ = 0;

  // Heading over time, newest at headingNext_ - 1.
  std::array<HeadingSample, kHeadingCapacity> heading_{};
  std::size_t headingCount_ = 0;
  std::size_t headingNext_ = 0;
  HeadingZone candidate_ = HeadingZone::kAhead;
  std::int64_t candidateSinceMs_ = 0;
  HeadingZone lastZone_ = HeadingZone::kAhead;  // for the flag model's turn side
  std::int32_t lastStepTotal_ = 0;              // for the flag model's steps
};
