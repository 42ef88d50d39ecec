#include "output/walk_intent.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

#include "locomotion/walk_state.h"
#include "output/pace.h"

namespace {

// A step starts walking only while the other foot carries most of the body.
constexpr double kCarryShare = 0.6;
// The load stops moving between the feet: the trailing foot's share of the load sinks slower
// than this share of the walk's own pace of handing it on (its whole load in one double
// support), while both feet carry a fair part of it. Before the walk has shown its double
// support, slower than kFirstRestRate per second.
constexpr double kRestRateShare = 0.4;
constexpr double kFirstRestRate = 1.0;
constexpr double kRestShareLow = 0.2;
constexpr double kRestShareHigh = 0.82;
constexpr std::int64_t kRestWindowMs = 80;
// A double support longer than the walk's own by this much is a stop; before the walk has
// shown its own, one this long is.
constexpr double kDoubleSupportStretch = 1.25;
constexpr std::int64_t kDoubleSupportSlackMs = 60;
constexpr std::int64_t kFirstDoubleSupportMs = 600;
// Standing on one foot this long is no step.
constexpr std::int64_t kLongestSwingMs = 1500;

// The heading is the mean over the last stride, within these bounds; standing, over a second.
constexpr std::int64_t kShortestHeadingWindowMs = 600;
constexpr std::int64_t kLongestHeadingWindowMs = 2500;
constexpr std::int64_t kStandingHeadingWindowMs = 1000;
constexpr std::int64_t kFirstStepPeriodMs = 700;
// Standing, only frames with each foot carrying at least this share tell the lean.
constexpr double kEvenShareLow = 0.3;
// A zone is taken when the heading lies this far inside it, for this long.
constexpr float kZoneMarginDegrees = 8.0f;
constexpr std::int64_t kZoneHoldMs = 200;
// A heading vector shorter than this share of the mean cell load is no lean: straight ahead.
// Standing evenly, or a person who favours one foot, stays well below it; a lean to walk
// sideways or backward puts the stride's mean well above it.
constexpr double kLeastLean = 0.15;

// The walking state's own divisor, so the angles compare with its thresholds exactly.
constexpr double kHalfTurnRadians = 3.14159265359;

// The zone `angle` lies in with `margin` degrees to spare from every boundary, if any.
std::optional<HeadingZone> zoneClearOfBoundaries(const WalkState& s, float angle, float margin) {
  if (angle <= s.thresholdL - margin || angle >= s.thresholdR + margin) {
    return HeadingZone::kBackward;
  }
  if (angle >= s.thresholdL + margin && angle <= s.thresholdFL - margin) {
    return HeadingZone::kLeft;
  }
  if (angle >= s.thresholdFR + margin && angle <= s.thresholdR - margin) {
    return HeadingZone::kRight;
  }
  if (angle >= s.thresholdFL + margin && angle <= s.thresholdFR - margin) {
    return HeadingZone::kAhead;
  }
  return std::nullopt;
}

// The median of the first `count` (1 to 4) of `values`; the higher middle one of an even count.
std::int64_t middleOf(const std::array<std::int64_t, 4>& values, int count) {
  std::array<std::int64_t, 4> sorted = values;
  for (int i = count; i < 4; ++i) {
    sorted[static_cast<std::size_t>(i)] = INT64_MAX;
  }
  std::sort(sorted.begin(), sorted.end());
  return sorted[static_cast<std::size_t>(count / 2)];
}

}  // namespace

void WalkIntent::setModel(MovementModel model) {
  model_ = model;
}

const Intent& WalkIntent::step(const WalkState& state, bool newFrame, bool inputLive,
                               std::int64_t nowMs) {
  footEvents_ = 0;
  if (newFrame) {
    footEvents_ = feet_.frame(state, nowMs);
    recordHeading(state, nowMs);
  }
  if (!inputLive) {
    stop(nowMs);
    return intent_;
  }
  if (model_ == MovementModel::kFlag) {
    stepFlag(state, newFrame, nowMs);
  } else {
    stepSteady(state, newFrame, nowMs);
  }
  return intent_;
}

void WalkIntent::stop(std::int64_t nowMs) {
  if (intent_.moving) {
    stopMoving(nowMs);
  }
  intent_.pace = 0.0f;
  paceTimeMs_ = static_cast<double>(nowMs);
}

void WalkIntent::stepFlag(const WalkState& state, bool newFrame, std::int64_t nowMs) {
  intent_.moving = state.walking > 0;
  intent_.zone = headingZone(state);
  intent_.headingAngle = state.headingAngle;
  if (intent_.zone == HeadingZone::kBackward && lastZone_ != HeadingZone::kBackward) {
    intent_.turnRight = state.headingAngle > 0.0f;
  }
  lastZone_ = intent_.zone;
  if (newFrame) {
    // The flag's steps are the step total's.
    const std::int64_t added = static_cast<std::int64_t>(state.numStep) - lastStepTotal_;
    if (intent_.moving && (added == 1 || added == 2)) {
      steps_ += added;
    }
    lastStepTotal_ = state.numStep;
    followPace(state.numStep, nowMs);
  }
}

void WalkIntent::stepSteady(const WalkState& state, bool newFrame, std::int64_t nowMs) {
  if (!newFrame) {
    return;
  }
  followZone(state, nowMs);
  followFeet(nowMs);
  followPace(steps_, nowMs);
}

void WalkIntent::followFeet(std::int64_t nowMs) {
  const FootContact& feet = feet_;
  for (int i = 0; i < footEvents_; ++i) {
    const FootEvent& event = feet.events()[i];
    const Foot other = FootContact::other(event.foot);
    const std::int64_t atMs = event.timeMs;
    lastEventMs_ = atMs;
    if (event.kind == FootEvent::Kind::kOff) {
      if (intent_.moving) {
        ++steps_;
        if (lastOffMs_ >= 0) {
          std::shift_right(stepIntervalMs_.begin(), stepIntervalMs_.end(), 1);
          stepIntervalMs_[0] = atMs - lastOffMs_;
          stepIntervalCount_ = std::min(stepIntervalCount_ + 1, 4);
        }
        if (doubleSupportSinceMs_ >= 0) {
          std::shift_right(doubleSupportMs_.begin(), doubleSupportMs_.end(), 1);
          doubleSupportMs_[0] = atMs - doubleSupportSinceMs_;
          doubleSupportCount_ = std::min(doubleSupportCount_ + 1, 4);
        }
      } else if (feet.settled() && feet.down(other) &&
                 feet.load(other) >= kCarryShare * feet.bodyWeight()) {
        startMoving(nowMs);
        ++steps_;
      }
      doubleSupportSinceMs_ = -1;
      lastOffMs_ = atMs;
    } else if (intent_.moving && feet.down(other)) {
      doubleSupportSinceMs_ = atMs;
      trailing_ = other;
      shareCount_ = 0;
    }
  }
  if (!intent_.moving) {
    return;
  }

  const bool bothDown = feet.down(Foot::kLeft) && feet.down(Foot::kRight);
  if (bothDown && doubleSupportSinceMs_ < 0) {
    // Both feet came down on one frame: the one that carries more stood longer.
    doubleSupportSinceMs_ = nowMs;
    trailing_ = feet.load(Foot::kLeft) >= feet.load(Foot::kRight) ? Foot::kLeft : Foot::kRight;
    shareCount_ = 0;
  }
  if (bothDown && feet.total() > 0.0) {
    shares_[shareNext_] = {nowMs, feet.load(trailing_) / feet.total()};
    shareNext_ = (shareNext_ + 1) % shares_.size();
    shareCount_ = std::min(shareCount_ + 1, shares_.size());
  }

  if (!feet.occupied() || feet.leaving() || !feet.settled()) {
    stopMoving(nowMs);
  } else if (bothDown && atRest(nowMs)) {
    stopMoving(nowMs);
  } else if (!bothDown && nowMs - lastEventMs_ > kLongestSwingMs) {
    stopMoving(nowMs);
  }
}

bool WalkIntent::atRest(std::int64_t nowMs) const {
  const std::int64_t sinceMs = nowMs - doubleSupportSinceMs_;
  std::int64_t longestMs = kFirstDoubleSupportMs;
  double restRate = kFirstRestRate;
  if (doubleSupportCount_ > 0) {
    const std::int64_t typical =
        std::max<std::int64_t>(middleOf(doubleSupportMs_, doubleSupportCount_), kRestWindowMs / 2);
    longestMs = static_cast<std::int64_t>(kDoubleSupportStretch * static_cast<double>(typical)) +
                kDoubleSupportSlackMs;
    restRate = kRestRateShare * 1000.0 / static_cast<double>(typical);
  }
  if (sinceMs > longestMs) {
    return true;
  }
  if (shareCount_ < 2) {
    return false;
  }
  // The newest share and the newest one at least the rest window older.
  const ShareSample& newest = shares_[(shareNext_ + shares_.size() - 1) % shares_.size()];
  for (std::size_t back = 1; back < shareCount_; ++back) {
    const ShareSample& older = shares_[(shareNext_ + shares_.size() - 1 - back) % shares_.size()];
    const std::int64_t spanMs = newest.timeMs - older.timeMs;
    if (spanMs >= kRestWindowMs) {
      const double sinking = (older.trailingShare - newest.trailingShare) * 1000.0 / spanMs;
      return newest.trailingShare >= kRestShareLow && newest.trailingShare <= kRestShareHigh &&
             sinking < restRate;
    }
  }
  return false;
}

void WalkIntent::recordHeading(const WalkState& state, std::int64_t nowMs) {
  const double total = feet_.total();
  const double leftShare = total > 0.0 ? feet_.load(Foot::kLeft) / total : 0.0;
  const bool even = feet_.down(Foot::kLeft) && feet_.down(Foot::kRight) &&
                    leftShare >= kEvenShareLow && leftShare <= 1.0 - kEvenShareLow;
  heading_[headingNext_] = {nowMs, state.lateralHistory[0], state.frontBackHistory[0],
                            (state.leftAverage + state.rightAverage) * 0.5f, even};
  headingNext_ = (headingNext_ + 1) % kHeadingCapacity;
  headingCount_ = std::min(headingCount_ + 1, kHeadingCapacity);
}

void WalkIntent::followZone(const WalkState& state, std::int64_t nowMs) {
  const std::int64_t windowMs =
      intent_.moving
          ? std::clamp(2 * stepPeriodMs(), kShortestHeadingWindowMs, kLongestHeadingWindowMs)
          : kStandingHeadingWindowMs;
  double lateral = 0.0;
  double frontBack = 0.0;
  double cellLoad = 0.0;
  int count = 0;
  for (std::size_t back = 0; back < headingCount_; ++back) {
    const HeadingSample& sample =
        heading_[(headingNext_ + kHeadingCapacity - 1 - back) % kHeadingCapacity];
    if (nowMs - sample.timeMs >= windowMs) {
      break;
    }
    // Standing, the weight moving onto one foot to step (or to step off) is no lean.
    if (!intent_.moving && !sample.even) {
      continue;
    }
    lateral += sample.lateral;
    frontBack += sample.frontBack;
    cellLoad += sample.meanCellLoad;
    ++count;
  }
  if (count == 0) {
    return;
  }
  lateral /= count;
  frontBack /= count;
  cellLoad /= count;
  const auto angle = static_cast<float>(std::atan2(-lateral, frontBack) / kHalfTurnRadians * 180.0);
  intent_.headingAngle = angle;

  std::optional<HeadingZone> clear = HeadingZone::kAhead;
  if (std::hypot(lateral, frontBack) >= kLeastLean * cellLoad) {
    clear = zoneClearOfBoundaries(state, angle, kZoneMarginDegrees);
  }
  if (!clear || *clear == intent_.zone) {
    candidate_ = intent_.zone;
    candidateSinceMs_ = nowMs;
    return;
  }
  if (*clear != candidate_) {
    candidate_ = *clear;
    candidateSinceMs_ = nowMs;
  }
  // Standing, the zone follows at once, so the first step already goes the right way. Walking,
  // only a window of whole strides tells a lean from the foot that carries the weight, so the
  // first stride keeps the zone it started with.
  const bool wholeStride = nowMs - walkStartMs_ >= windowMs;
  if (!intent_.moving || (wholeStride && nowMs - candidateSinceMs_ >= kZoneHoldMs)) {
    if (*clear == HeadingZone::kBackward) {
      intent_.turnRight = angle > 0.0f;
    }
    intent_.zone = *clear;
  }
}

void WalkIntent::followPace(std::int64_t stepCount, std::int64_t nowMs) {
  const double nowSeconds = static_cast<double>(nowMs) / 1000.0;
  cadence_.update(static_cast<std::int32_t>(stepCount), nowSeconds);
  if (!intent_.moving) {
    intent_.pace = 0.0f;
    paceTimeMs_ = static_cast<double>(nowMs);
    return;
  }
  intent_.pace = slewedPace(intent_.pace, paceMagnitude(cadence_.stepsPerSecond(nowSeconds)),
                            (static_cast<double>(nowMs) - paceTimeMs_) / 1000.0);
  paceTimeMs_ = static_cast<double>(nowMs);
}

void WalkIntent::startMoving(std::int64_t nowMs) {
  intent_.moving = true;
  walkStartMs_ = nowMs;
  lastEventMs_ = nowMs;
  doubleSupportSinceMs_ = -1;
  // A new walk is judged on its own strides.
  doubleSupportCount_ = 0;
  stepIntervalCount_ = 0;
}

void WalkIntent::stopMoving(std::int64_t nowMs) {
  intent_.moving = false;
  intent_.pace = 0.0f;
  paceTimeMs_ = static_cast<double>(nowMs);
  doubleSupportSinceMs_ = -1;
  lastOffMs_ = -1;
}

std::int64_t WalkIntent::stepPeriodMs() const {
  if (stepIntervalCount_ == 0) {
    return kFirstStepPeriodMs;
  }
  std::int64_t sum = 0;
  for (int i = 0; i < stepIntervalCount_; ++i) {
    sum += stepIntervalMs_[i];
  }
  return sum / stepIntervalCount_;
}
