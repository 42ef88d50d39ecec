#include "gait_model.h"

#include <cmath>
#include <numbers>

#include "locomotion/walk_state.h"

namespace {

// Body weight in device units: about 60 kg when a full-sensitivity cell reads
// 200 at 20 kg. Standing, each cell carries about 75; walking, a heel or toe
// pair of one foot carries up to about 350.
constexpr double kBodyWeight = 600.0;

// The cells at positions 0 and 7 give half the reading per unit of load, which
// is why their default calibrated maxima are half the others'.
constexpr std::array<double, 8> kCellGain = {0.5, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 0.5};

constexpr double kNoiseSigma = 0.3;  // device units, per reading
constexpr double kMinOffset = 2.0;   // device units: the unloaded reading of a cell
constexpr double kMaxOffset = 20.0;

// Stride cycle: the left foot is down from 0 to kStanceShare, the right foot
// half a stride later. The two moments of even double support are where the
// person starts and stops walking.
constexpr double kStanceShare = 0.6;
constexpr double kRightFootOffset = 0.5;
constexpr double kLeftLift = kStanceShare;
constexpr double kRightLift = kRightFootOffset + kStanceShare - 1.0;
constexpr double kEvenSupport[2] = {(kRightFootOffset + kStanceShare - 1.0) / 2.0,
                                    (kRightFootOffset + kStanceShare) / 2.0};
constexpr double kStrideJitter = 0.04;  // stride duration varies by +-2 %

constexpr double kPostureTimeConstant = 0.3;  // seconds to lean most of the way
constexpr double kSteppingOnTime = 1.0;       // seconds
constexpr double kSteppingOffTime = 1.2;      // seconds, including a moment off

bool isWalkingGait(Gait gait) {
  switch (gait) {
    case Gait::kWalk:
    case Gait::kWalkLeft:
    case Gait::kWalkRight:
    case Gait::kBack:
    case Gait::kSideLeft:
    case Gait::kSideRight:
      return true;
    case Gait::kEmpty:
    case Gait::kStand:
    case Gait::kStepOff:
      return false;
  }
  return false;
}

bool wantsNobody(Gait gait) {
  return gait == Gait::kEmpty || gait == Gait::kStepOff;
}

// Vertical load of one foot over its stance (0 at landing, 1 at lift-off),
// as a share of body weight: two humps of about 1.06 with a valley of 0.8,
// steep at both ends.
double stanceLoad(double progress) {
  return 1.15 * std::sin(std::numbers::pi * progress) +
         0.35 * std::sin(3.0 * std::numbers::pi * progress);
}

// How far into its stance a foot is, or nothing while it swings.
std::optional<double> stanceProgress(double stride, double footOffset) {
  double sinceLanding = stride - footOffset;
  if (sinceLanding < 0.0) {
    sinceLanding += 1.0;
  }
  if (sinceLanding >= kStanceShare) {
    return std::nullopt;
  }
  return sinceLanding / kStanceShare;
}

// Whether moving the stride position from `from` to `to` (which may pass 1)
// passes `mark`.
bool passes(double from, double to, double mark) {
  return (from < mark && mark <= to) || (from < mark + 1.0 && mark + 1.0 <= to);
}

// 0 before `start`, 1 after `end`, smooth in between.
double smoothStep(double time, double start, double end) {
  if (time <= start) {
    return 0.0;
  }
  if (time >= end) {
    return 1.0;
  }
  const double x = (time - start) / (end - start);
  return x * x * (3.0 - 2.0 * x);
}

double mix(double from, double to, double amount) {
  return from + (to - from) * amount;
}

}  // namespace

std::string_view gaitName(Gait gait) {
  switch (gait) {
    case Gait::kEmpty:
      return "empty";
    case Gait::kStand:
      return "stand";
    case Gait::kWalk:
      return "walk";
    case Gait::kWalkLeft:
      return "walk-left";
    case Gait::kWalkRight:
      return "walk-right";
    case Gait::kBack:
      return "back";
    case Gait::kSideLeft:
      return "side-left";
    case Gait::kSideRight:
      return "side-right";
    case Gait::kStepOff:
      return "step-off";
  }
  return "";
}

std::optional<Gait> gaitFromName(std::string_view name) {
  for (const Gait gait : kAllGaits) {
    if (gaitName(gait) == name) {
      return gait;
    }
  }
  return std::nullopt;
}

GaitModel::GaitModel(std::uint32_t seed, double cadence)
    : random_(seed), cadence_(cadence), posture_(postureFor(Gait::kStand)) {
  for (float& offset : offset_) {
    offset = static_cast<float>(mix(kMinOffset, kMaxOffset, uniform()));
  }
  for (double& phase : swayPhase_) {
    phase = 2.0 * std::numbers::pi * uniform();
  }
}

GaitModel::Posture GaitModel::postureFor(Gait gait) {
  switch (gait) {
    case Gait::kWalk:
      return {0.45, 1.0, 0.2, 0.2};
    case Gait::kWalkLeft:
      return {0.4, 0.8, 0.6, 0.0};
    case Gait::kWalkRight:
      return {0.4, 0.8, 0.0, 0.6};
    case Gait::kBack:
      return {0.55, 0.0, 0.2, 0.2};
    case Gait::kSideLeft:
      return {0.45, 0.55, 0.7, 0.0};
    case Gait::kSideRight:
      return {0.45, 0.55, 0.0, 0.7};
    case Gait::kEmpty:
    case Gait::kStand:
    case Gait::kStepOff:
      break;
  }
  return {0.5, 0.5, 0.25, 0.25};
}

Readings GaitModel::advance(Gait gait, double seconds) {
  moveOn(gait, seconds);
  const FeetLoad feet = feetLoad();

  // Cell loads by position: each foot's load split by its centre of pressure.
  const double left = feet.left * kBodyWeight;
  const double right = feet.right * kBodyWeight;
  const double outerLeft = posture_.outerLeft;
  const double outerRight = posture_.outerRight;
  const std::array<double, 8> cell = {
      left * feet.leftFront * outerLeft,
      left * (1.0 - feet.leftFront) * outerLeft,
      left * feet.leftFront * (1.0 - outerLeft),
      left * (1.0 - feet.leftFront) * (1.0 - outerLeft),
      right * feet.rightFront * (1.0 - outerRight),
      right * (1.0 - feet.rightFront) * (1.0 - outerRight),
      right * feet.rightFront * outerRight,
      right * (1.0 - feet.rightFront) * outerRight,
  };

  Readings readings{};
  for (int position = 0; position < 8; ++position) {
    const int field = kDeviceFieldOfPosition[position];
    readings[field] =
        static_cast<float>(offset_[field] + kCellGain[position] * cell[position] + gaussian());
  }
  return readings;
}

void GaitModel::moveOn(Gait gait, double seconds) {
  time_ += seconds;
  phaseTime_ += seconds;

  const Posture target = postureFor(gait);
  const double lean = 1.0 - std::exp(-seconds / kPostureTimeConstant);
  posture_.landingFront = mix(posture_.landingFront, target.landingFront, lean);
  posture_.liftFront = mix(posture_.liftFront, target.liftFront, lean);
  posture_.outerLeft = mix(posture_.outerLeft, target.outerLeft, lean);
  posture_.outerRight = mix(posture_.outerRight, target.outerRight, lean);

  auto enter = [this](Phase phase) {
    phase_ = phase;
    phaseTime_ = 0.0;
  };

  switch (phase_) {
    case Phase::kAbsent:
      if (!wantsNobody(gait)) {
        enter(Phase::kSteppingOn);
      }
      break;
    case Phase::kSteppingOn:
      if (phaseTime_ >= kSteppingOnTime) {
        enter(Phase::kStanding);
      }
      break;
    case Phase::kStanding:
      if (isWalkingGait(gait)) {
        enter(Phase::kWalking);
        stride_ = kEvenSupport[1];
        strideRate_ = cadence_ / 2.0 * (1.0 + kStrideJitter * (uniform() - 0.5));
      } else if (wantsNobody(gait)) {
        enter(Phase::kSteppingOff);
      }
      break;
    case Phase::kWalking: {
      double next = stride_ + seconds * strideRate_;
      if (!isWalkingGait(gait)) {
        for (const double stop : kEvenSupport) {
          if (passes(stride_, next, stop)) {
            next = stride_ < stop ? stop : stop + 1.0;
            enter(Phase::kStanding);
            break;
          }
        }
      }
      for (const double lift : {kLeftLift, kRightLift}) {
        if (passes(stride_, next, lift)) {
          ++liftOffs_;
        }
      }
      stride_ = next;
      if (stride_ >= 1.0) {
        stride_ -= 1.0;
        strideRate_ = cadence_ / 2.0 * (1.0 + kStrideJitter * (uniform() - 0.5));
      }
      break;
    }
    case Phase::kSteppingOff:
      if (phaseTime_ >= kSteppingOffTime) {
        enter(Phase::kAbsent);
      }
      break;
  }
}

GaitModel::FeetLoad GaitModel::feetLoad() const {
  FeetLoad feet;
  const double standingFront = (posture_.landingFront + posture_.liftFront) / 2.0;
  feet.leftFront = standingFront;
  feet.rightFront = standingFront;
  const double t = phaseTime_;

  switch (phase_) {
    case Phase::kAbsent:
      break;
    case Phase::kSteppingOn:
      // The right foot lands with a little weight, takes most of it, then the
      // left foot joins and the weight evens out.
      feet.right = 0.3 * smoothStep(t, 0.0, 0.04) + 0.6 * smoothStep(t, 0.04, 0.5) -
                   0.4 * smoothStep(t, 0.54, kSteppingOnTime);
      feet.left = 0.1 * smoothStep(t, 0.5, 0.54) + 0.4 * smoothStep(t, 0.54, kSteppingOnTime);
      break;
    case Phase::kStanding: {
      const double sway = 0.03 * std::sin(2.0 * std::numbers::pi * 0.23 * time_ + swayPhase_[0]);
      const double nod = 0.04 * std::sin(2.0 * std::numbers::pi * 0.17 * time_ + swayPhase_[1]);
      feet.left = 0.5 + sway;
      feet.right = 0.5 - sway;
      feet.leftFront = standingFront + nod;
      feet.rightFront = standingFront + nod;
      break;
    }
    case Phase::kWalking:
      if (const auto progress = stanceProgress(stride_, 0.0)) {
        feet.left = stanceLoad(*progress);
        feet.leftFront = mix(posture_.landingFront, posture_.liftFront, *progress);
      }
      if (const auto progress = stanceProgress(stride_, kRightFootOffset)) {
        feet.right = stanceLoad(*progress);
        feet.rightFront = mix(posture_.landingFront, posture_.liftFront, *progress);
      }
      break;
    case Phase::kSteppingOff:
      // Weight onto the right foot, the left foot lifts to the floor, the
      // weight follows it, and the right foot lifts.
      feet.left = 0.5 - 0.4 * smoothStep(t, 0.0, 0.4) - 0.1 * smoothStep(t, 0.4, 0.44);
      feet.right = 0.5 + 0.4 * smoothStep(t, 0.0, 0.4) - 0.6 * smoothStep(t, 0.44, 0.9) -
                   0.3 * smoothStep(t, 0.9, 0.94);
      break;
  }
  return feet;
}

double GaitModel::uniform() {
  // In (0, 1): never 0, so the logarithm below stays finite.
  return (static_cast<double>(random_()) + 0.5) / 4294967296.0;
}

double GaitModel::gaussian() {
  // Box-Muller from the engine's raw output, so every standard library gives
  // the same numbers for the same seed.
  const double radius = std::sqrt(-2.0 * std::log(uniform()));
  return kNoiseSigma * radius * std::cos(2.0 * std::numbers::pi * uniform());
}
