#include "gait_model.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "locomotion/walk_state.h"

namespace {

constexpr double kDeviceUnitsPerKg = 10.0;

// The cells at positions 0 and 7 give half the reading per unit of load, which
// is why their default calibrated maxima are half the others'.
constexpr std::array<double, 8> kCellSensitivity = {0.5, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 0.5};
constexpr double kGainSpread = 0.1;  // each cell's gain within +-10 % of its nominal one
constexpr double kNoiseSigma = 0.5;  // device units, per reading
constexpr double kMinOffset = 2.0;   // device units: the unloaded reading of a cell
constexpr double kMaxOffset = 20.0;

// Standing and an empty platform are planned in short holds, so a new gait is
// taken up within this many seconds.
constexpr double kHoldSeconds = 0.1;
constexpr double kPostureTimeConstant = 0.3;  // seconds to lean most of the way

constexpr double kStepPeriodSigma = 0.025;  // share of the step period
constexpr double kStepForceSigma = 0.02;    // share of each force peak and valley

// Stance share of a stride: long double support at a slow pace, short at a
// brisk one.
double dutyFactor(double cadence) {
  return std::clamp(0.70 - (cadence - 0.8) * (0.15 / 1.8), 0.52, 0.75);
}

SimFoot otherFoot(SimFoot foot) {
  return foot == SimFoot::kLeft ? SimFoot::kRight : SimFoot::kLeft;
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
    case Gait::kShift:
      return "shift";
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
    case Gait::kShift:
    case Gait::kStepOff:
      return false;
  }
  return false;
}

GaitModel::GaitModel(const Walker& walker)
    : random_(walker.seed), walker_(walker), posture_(postureFor(Gait::kStand)) {
  for (float& offset : offset_) {
    offset = static_cast<float>(uniform(kMinOffset, kMaxOffset));
  }
  for (std::size_t position = 0; position < gain_.size(); ++position) {
    gain_[position] = kCellSensitivity[position] * uniform(1.0 - kGainSpread, 1.0 + kGainSpread);
  }
  leftExtra_ = uniform(-0.015, 0.015);
  firstPeak_ = uniform(1.08, 1.17);
  valley_ = uniform(0.78, 0.87);
  secondPeak_ = uniform(1.07, 1.15);
  for (std::size_t i = 0; i < swayHz_.size(); ++i) {
    swayHz_[i] = uniform(0.12, 0.3) * static_cast<double>(i + 1);
    swayPhase_[i] = uniform(0.0, 2.0 * std::numbers::pi);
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
    case Gait::kShift:
    case Gait::kStepOff:
      break;
  }
  return {0.5, 0.5, 0.25, 0.25};
}

Readings GaitModel::advance(Gait gait, double seconds) {
  lean(gait, seconds);
  time_ += seconds;
  while (planEnd_ <= time_) {
    decide(gait);
  }

  LoadTrack::Value left = track(SimFoot::kLeft).at(time_);
  LoadTrack::Value right = track(SimFoot::kRight).at(time_);

  // Sway moves weight between the feet in proportion to the lighter foot's
  // load, so it never lifts a foot and stops while one is in the air.
  auto wave = [this](std::size_t i) {
    return std::sin(2.0 * std::numbers::pi * swayHz_[i] * time_ + swayPhase_[i]);
  };
  const double sway = (0.05 * wave(0) + 0.02 * wave(1)) * std::min(left.load, right.load);
  left.load += sway;
  right.load -= sway;
  const double nod = 0.03 * wave(2);
  auto front = [this, nod](double roll) {
    return std::clamp(mix(posture_.landingFront, posture_.liftFront, roll) + nod, 0.0, 1.0);
  };

  // Cell loads by position: each foot's load split by its centre of pressure.
  const double weight = walker_.weightKg * kDeviceUnitsPerKg;
  const double leftLoad = left.load * weight;
  const double rightLoad = right.load * weight;
  const double leftFront = front(left.roll);
  const double rightFront = front(right.roll);
  const double outerLeft = posture_.outerLeft;
  const double outerRight = posture_.outerRight;
  const std::array<double, 8> cell = {
      leftLoad * leftFront * outerLeft,
      leftLoad * (1.0 - leftFront) * outerLeft,
      leftLoad * leftFront * (1.0 - outerLeft),
      leftLoad * (1.0 - leftFront) * (1.0 - outerLeft),
      rightLoad * rightFront * (1.0 - outerRight),
      rightLoad * (1.0 - rightFront) * (1.0 - outerRight),
      rightLoad * rightFront * outerRight,
      rightLoad * (1.0 - rightFront) * outerRight,
  };

  Readings readings{};
  for (std::size_t position = 0; position < cell.size(); ++position) {
    const auto field = static_cast<std::size_t>(kDeviceFieldOfPosition[position]);
    readings[field] = static_cast<float>(offset_[field] + gain_[position] * cell[position] +
                                         kNoiseSigma * gaussian());
  }
  return readings;
}

std::vector<TruthEvent> GaitModel::takeTruth() {
  const auto due = std::find_if(planned_.begin(), planned_.end(),
                                [this](const TruthEvent& event) { return event.seconds > time_; });
  std::vector<TruthEvent> taken(planned_.begin(), due);
  planned_.erase(planned_.begin(), due);
  return taken;
}

void GaitModel::lean(Gait gait, double seconds) {
  const Posture target = postureFor(gait);
  const double amount = 1.0 - std::exp(-seconds / kPostureTimeConstant);
  posture_.landingFront = mix(posture_.landingFront, target.landingFront, amount);
  posture_.liftFront = mix(posture_.liftFront, target.liftFront, amount);
  posture_.outerLeft = mix(posture_.outerLeft, target.outerLeft, amount);
  posture_.outerRight = mix(posture_.outerRight, target.outerRight, amount);
}

void GaitModel::decide(Gait gait) {
  const bool wantsNobody = gait == Gait::kEmpty || gait == Gait::kStepOff;
  switch (mode_) {
    case Mode::kAbsent:
      if (!wantsNobody) {
        stepOn();
        return;
      }
      if (activity_ != gaitName(Gait::kEmpty)) {
        begin(gaitName(Gait::kEmpty), planEnd_);
      }
      hold(kHoldSeconds);
      return;
    case Mode::kShifting:
      if (gait == Gait::kShift) {
        if (shiftPause_ > 0.0) {
          const double pause = std::min(kHoldSeconds, shiftPause_);
          shiftPause_ -= pause;
          hold(pause);
        } else {
          shiftWeight();
        }
        return;
      }
      // Between shifts the weight is even: the person simply stands.
      mode_ = Mode::kStanding;
      begin(gaitName(Gait::kStand), planEnd_);
      break;
    case Mode::kStanding:
      break;
    case Mode::kWalking:
      if (isWalkingGait(gait)) {
        step(gait);
      } else {
        stop();
      }
      return;
  }

  if (isWalkingGait(gait)) {
    startWalking(gait);
  } else if (wantsNobody) {
    stepOff();
  } else if (gait == Gait::kShift) {
    mode_ = Mode::kShifting;
    begin(gaitName(Gait::kShift), planEnd_);
    shiftWeight();
  } else {
    if (activity_ != gaitName(Gait::kStand)) {
      begin(gaitName(Gait::kStand), planEnd_);
    }
    hold(kHoldSeconds);
  }
}

void GaitModel::hold(double seconds) {
  for (const SimFoot foot : {SimFoot::kLeft, SimFoot::kRight}) {
    const LoadTrack::Key& last = track(foot).last();
    plan(foot, planEnd_ + seconds, last.load, last.roll, Ease::kSmooth);
  }
  planEnd_ += seconds;
}

// One foot onto the platform while the other stays on the floor; the weight
// moves onto it, the floor foot lifts and joins, and the weight evens out.
void GaitModel::stepOn() {
  const SimFoot first = randomFoot();
  const SimFoot second = otherFoot(first);
  const double start = planEnd_;
  begin(kStepOnActivity, start);
  record(start, TruthKind::kDown, first);
  const double placed = start + uniform(0.12, 0.2);
  plan(first, placed, uniform(0.15, 0.25), 0.5, Ease::kRise);
  const double carried = placed + uniform(0.3, 0.5);
  const double alone = uniform(0.97, 1.02);
  plan(first, carried, alone, 0.5, Ease::kSmooth);
  const double joins = carried + uniform(0.15, 0.3);
  plan(first, joins, alone, 0.5, Ease::kSmooth);
  plan(second, joins, 0.0, 0.5, Ease::kSmooth);
  record(joins, TruthKind::kDown, second);
  const double even = joins + uniform(0.35, 0.6);
  plan(first, even, standingShare(first), 0.5, Ease::kSmooth);
  plan(second, even, standingShare(second), 0.5, Ease::kRise);
  begin(gaitName(Gait::kStand), even);
  mode_ = Mode::kStanding;
  planEnd_ = even;
}

// One foot unweights and lifts to the floor, the weight follows it off the
// platform, and the other foot lifts.
void GaitModel::stepOff() {
  const SimFoot leaving = randomFoot();
  const SimFoot staying = otherFoot(leaving);
  const double unweighted = planEnd_ + uniform(0.25, 0.4);
  const double light = uniform(0.05, 0.1);
  plan(leaving, unweighted, light, 0.5, Ease::kSmooth);
  plan(staying, unweighted, 1.0 - light, 0.5, Ease::kSmooth);
  const double lifted = unweighted + uniform(0.08, 0.15);
  plan(leaving, lifted, 0.0, 0.5, Ease::kFall);
  plan(staying, lifted, 1.0, 0.5, Ease::kSmooth);
  begin(gaitName(Gait::kStepOff), lifted);
  record(lifted, TruthKind::kOff, leaving);
  const double onFloor = lifted + uniform(0.2, 0.35);
  plan(staying, onFloor, 1.0, 0.5, Ease::kSmooth);
  const double moved = onFloor + uniform(0.4, 0.6);
  plan(staying, moved, uniform(0.15, 0.25), 0.5, Ease::kSmooth);
  const double gone = moved + uniform(0.08, 0.15);
  plan(staying, gone, 0.0, 0.5, Ease::kFall);
  plan(leaving, gone, 0.0, 0.5, Ease::kSmooth);
  record(gone, TruthKind::kOff, staying);
  begin(gaitName(Gait::kEmpty), gone);
  mode_ = Mode::kAbsent;
  planEnd_ = gone;
}

// From even standing over to one foot and back, both feet staying down; then
// a pause of even standing.
void GaitModel::shiftWeight() {
  const SimFoot loaded = randomFoot();
  const SimFoot unloaded = otherFoot(loaded);
  const double share = uniform(0.70, 0.92);
  const double excursion = uniform(0.4, 1.2);
  const double start = planEnd_;
  for (const double at : {start + 0.35 * excursion, start + 0.65 * excursion}) {
    plan(loaded, at, share, 0.5, Ease::kSmooth);
    plan(unloaded, at, 1.0 - share, 0.5, Ease::kSmooth);
  }
  planEnd_ = start + excursion;
  for (const SimFoot foot : {loaded, unloaded}) {
    plan(foot, planEnd_, standingShare(foot), 0.5, Ease::kSmooth);
  }
  shiftPause_ = uniform(0.3, 1.2);
}

// From both feet down: the weight moves onto one foot, which goes on as if it
// had just landed, and the other lifts.
void GaitModel::startWalking(Gait gait) {
  const SimFoot lifting = randomFoot();
  const SimFoot stance = otherFoot(lifting);
  const StepTiming timing = nextStep();
  const double start = planEnd_;
  const double unweighting = std::max(timing.doubleSupport, uniform(0.2, 0.3));
  const double lifted = start + unweighting;
  plan(lifting, lifted, 0.0, 1.0, Ease::kFall);
  begin(gaitName(gait), lifted);
  record(lifted, TruthKind::kOff, lifting);
  const StepTiming first{unweighting + timing.period - timing.doubleSupport, unweighting};
  planStance(stance, start, first);
  planEnd_ = start + first.period;
  plan(lifting, planEnd_, 0.0, 0.0, Ease::kSmooth);
  swingFoot_ = lifting;
  walkingGait_ = gait;
  mode_ = Mode::kWalking;
}

// The swinging foot lands now; the other one pushes off after the double
// support.
void GaitModel::step(Gait gait) {
  const SimFoot landing = swingFoot_;
  const SimFoot trailing = otherFoot(landing);
  const double start = planEnd_;
  if (gait != walkingGait_) {
    begin(gaitName(gait), start);
    walkingGait_ = gait;
  }
  record(start, TruthKind::kDown, landing);
  const StepTiming timing = nextStep();
  planStance(landing, start, timing);
  const double lifted = start + timing.doubleSupport;
  plan(trailing, lifted, 0.0, 1.0, Ease::kFall);
  record(lifted, TruthKind::kOff, trailing);
  planEnd_ = start + timing.period;
  plan(trailing, planEnd_, 0.0, 0.0, Ease::kSmooth);
  swingFoot_ = trailing;
}

// The swinging foot lands for the last time, and the weight evens out with
// both feet down.
void GaitModel::stop() {
  const SimFoot landing = swingFoot_;
  const SimFoot trailing = otherFoot(landing);
  const double start = planEnd_;
  record(start, TruthKind::kDown, landing);
  begin(gaitName(Gait::kStand), start);
  planEnd_ = start + uniform(0.3, 0.6);
  plan(landing, planEnd_, standingShare(landing), 0.5, Ease::kRise);
  plan(trailing, planEnd_, standingShare(trailing), 0.5, Ease::kSmooth);
  mode_ = Mode::kStanding;
}

void GaitModel::plan(SimFoot foot, double at, double load, double roll, Ease ease) {
  track(foot).add({at, load, roll, ease});
}

// The stance of a foot from `from` (its landing) up to the next landing of
// the other foot: loading over the double support to the first peak, the
// valley halfway through single support, the second peak as the other foot
// lands. Its push-off follows in the next step.
void GaitModel::planStance(SimFoot foot, double from, const StepTiming& timing) {
  const double side = 1.0 + 2.0 * (foot == SimFoot::kLeft ? leftExtra_ : -leftExtra_);
  auto force = [this, side](double mean) {
    return mean * side * (1.0 + std::clamp(kStepForceSigma * gaussian(), -0.05, 0.05));
  };
  const double stance = timing.period + timing.doubleSupport;
  const double loaded = timing.doubleSupport;
  const double valley = (timing.doubleSupport + timing.period) / 2.0;
  plan(foot, from + loaded, force(firstPeak_), loaded / stance, Ease::kRise);
  plan(foot, from + valley, force(valley_), valley / stance, Ease::kSmooth);
  plan(foot, from + timing.period, force(secondPeak_), timing.period / stance, Ease::kSmooth);
}

void GaitModel::record(double at, TruthKind kind, SimFoot foot) {
  schedule({at, kind, foot, {}});
}

void GaitModel::begin(std::string_view activity, double at) {
  if (!activity_.empty()) {
    schedule({at, TruthKind::kEnd, SimFoot::kLeft, activity_});
  }
  schedule({at, TruthKind::kStart, SimFoot::kLeft, activity});
  activity_ = activity;
}

// Keeps the events in time order, and those of one moment in the order they
// were planned.
void GaitModel::schedule(const TruthEvent& event) {
  const auto later = std::upper_bound(
      planned_.begin(), planned_.end(), event,
      [](const TruthEvent& a, const TruthEvent& b) { return a.seconds < b.seconds; });
  planned_.insert(later, event);
}

GaitModel::StepTiming GaitModel::nextStep() {
  const double variation = std::clamp(kStepPeriodSigma * gaussian(), -0.075, 0.075);
  const double period = (1.0 + variation) / walker_.cadence;
  return {period, (2.0 * dutyFactor(walker_.cadence) - 1.0) * period};
}

double GaitModel::standingShare(SimFoot foot) const {
  return 0.5 + (foot == SimFoot::kLeft ? leftExtra_ : -leftExtra_);
}

double GaitModel::uniform() {
  // In (0, 1): never 0, so the logarithm below stays finite.
  return (static_cast<double>(random_()) + 0.5) / 4294967296.0;
}

double GaitModel::gaussian() {
  // Box-Muller from the engine's raw output, so every standard library gives
  // the same numbers for the same seed.
  const double radius = std::sqrt(-2.0 * std::log(uniform()));
  return radius * std::cos(2.0 * std::numbers::pi * uniform());
}
