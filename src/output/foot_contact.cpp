#include "output/foot_contact.h"

#include <algorithm>
#include <cmath>

#include "locomotion/walk_state.h"

namespace {

// Shares of the body weight: a foot below the first is in the air, above the second it stands.
// A foot resting on the platform while the weight shifts carries its leg, several times more
// than the first; the noise of four cells, a small fraction of it.
constexpr double kOffShare = 0.01;
constexpr double kDownShare = 0.06;
// A foot leaves when it has stayed below kOffShare this long: the last of a push-off unloads
// within a few milliseconds, so a frame in it never makes the foot leave before it does.
constexpr std::int64_t kLiftMs = 12;
// Whatever the weight learned so far, a foot needs this load to stand and less than half of it
// to be in the air (calibrated maxima: about 1.2 kg with the default maxima; the noise of four
// cells is a tenth of that). While someone steps on, the weight is still small.
constexpr double kLeastFootLoad = 0.06;
// Below this share of the body weight the platform is empty.
constexpr double kEmptyShare = 0.2;
// Anybody on the platform carries more than this (calibrated maxima: about 5 kg with the
// default maxima), whatever is known of their weight.
constexpr double kOccupiedFloor = 0.25;
// With a foot in the air the other carries the whole body, give or take the swing of a step;
// a platform that carries less than this share has lost the weight to the floor.
constexpr double kLeavingShare = 0.5;
// Both feet down this long after stepping on before a step counts as one; or someone on the
// platform this long, already walking when the program started or the device came back.
constexpr std::int64_t kSettleMs = 250;
constexpr std::int64_t kKnownWeightMs = 1000;
// The weight is the mean load over time: over a stride the feet carry the body exactly. It
// follows fast while someone steps on, then slowly.
constexpr double kFirstWeightTimeMs = 300.0;
constexpr double kWeightTimeMs = 3000.0;
constexpr std::int64_t kFirstWeightPeriodMs = 1500;

// A cell's load over its maximum; a maximum that is no positive number (just reset, or a
// hand-edited file) leaves the cell out.
double cellShare(float load, float loadMax) {
  if (!(loadMax > 0.0f) || !std::isfinite(loadMax)) {
    return 0.0;
  }
  return static_cast<double>(load) / loadMax;
}

}  // namespace

int FootContact::frame(const WalkState& state, std::int64_t timeMs) {
  load_[0] = 0.0;
  load_[1] = 0.0;
  for (int k = 0; k < WalkState::kSensorCount; ++k) {
    load_[k < 4 ? 0 : 1] += cellShare(state.load[k], state.loadMax[k]);
  }

  const double total = load_[0] + load_[1];
  const bool wasOccupied = occupied_;
  occupied_ = total > kOccupiedFloor && total > kEmptyShare * bodyWeight_;
  if (!occupied_) {
    bodyWeight_ = 0.0;
    settled_ = false;
    bothDownSinceMs_ = -1;
  } else if (!wasOccupied) {
    occupiedSinceMs_ = timeMs;
    onPlatformSinceMs_ = timeMs;
    bodyWeight_ = total;
  } else {
    learnWeight(timeMs);
  }
  lastFrameMs_ = timeMs;

  int count = 0;
  for (const Foot foot : {Foot::kLeft, Foot::kRight}) {
    const int i = index(foot);
    const bool wasDown = down_[i];
    if (!occupied_) {
      down_[i] = false;
    } else if (down_[i]) {
      if (load_[i] >= offLoad()) {
        lightSinceMs_[i] = -1;
      } else if (lightSinceMs_[i] < 0) {
        lightSinceMs_[i] = timeMs;
      }
      down_[i] = lightSinceMs_[i] < 0 || timeMs - lightSinceMs_[i] < kLiftMs;
    } else {
      down_[i] = load_[i] > std::max(kDownShare * bodyWeight_, kLeastFootLoad);
      if (load_[i] < offLoad()) {
        lightSinceMs_[i] = -1;
      } else if (lightSinceMs_[i] < 0) {
        lightSinceMs_[i] = timeMs;
      }
    }
    if (down_[i] != wasDown) {
      // The event's moment: the first frame on which the load had sunk to the air's level
      // (off) or risen from it (down).
      events_[count++] = {down_[i] ? FootEvent::Kind::kDown : FootEvent::Kind::kOff, foot,
                          lightSinceMs_[i] < 0 ? timeMs : lightSinceMs_[i]};
      lightSinceMs_[i] = -1;
    }
  }

  if (down_[0] && down_[1]) {
    if (bothDownSinceMs_ < 0) {
      bothDownSinceMs_ = timeMs;
    }
    settled_ = settled_ || timeMs - bothDownSinceMs_ >= kSettleMs;
  } else {
    bothDownSinceMs_ = -1;
  }
  if (leaving()) {
    // Stepping off: the weight is in doubt until the person stands on the platform again.
    settled_ = false;
    onPlatformSinceMs_ = timeMs;
  } else if (occupied_ && timeMs - onPlatformSinceMs_ >= kKnownWeightMs) {
    settled_ = true;
  }
  return count;
}

bool FootContact::leaving() const {
  return occupied_ && (!down_[0] || !down_[1]) && total() < kLeavingShare * bodyWeight_;
}

double FootContact::offLoad() const {
  return std::max(kOffShare * bodyWeight_, kLeastFootLoad / 2.0);
}

void FootContact::learnWeight(std::int64_t timeMs) {
  const double elapsedMs = static_cast<double>(timeMs - lastFrameMs_);
  const double timeConstant =
      timeMs - occupiedSinceMs_ < kFirstWeightPeriodMs ? kFirstWeightTimeMs : kWeightTimeMs;
  const double follow = 1.0 - std::exp(-std::max(elapsedMs, 0.0) / timeConstant);
  bodyWeight_ += (total() - bodyWeight_) * follow;
}
