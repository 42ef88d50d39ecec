#pragma once

// A simulated person on the eight load cells, with the ground truth of what
// that person did, for the simulator, the tests and detector benchmarks.
//
// Units. Time is seconds on the simulated clock, which starts at 0 when the
// model is made and moves only by advance(). Loads are shares of body weight
// inside the model and device units in its readings: 10 device units per kg
// on a full-sensitivity cell, so a full-sensitivity cell reads 200 at 20 kg
// (its default calibrated maximum) and a 60 kg person standing evenly puts
// about 75 on each of the eight cells. The cells at positions 0 and 7 give
// half the reading per kg, which is why their default maxima are 100.
//
// Feet. Positions 0-3 are under the left foot (0 front-outer, 1 back-outer,
// 2 front-inner, 3 back-inner), 4-7 under the right foot (4 front-inner,
// 5 back-inner, 6 front-outer, 7 back-outer). A foot's load is spread over its
// four cells by its centre of pressure: front share by how far it has rolled
// from landing to push-off (forefoot or heel by gait), outer share by the
// body's lean. A foot in the air loads nothing.
//
// The person, fixed by the seed: one foot carries up to 3 % more than the
// other; the force peaks and valley of a stance lie within 1.05-1.2 and
// 0.75-0.9 of body weight; a slow lateral and front-back sway of a few %.
//
// Walking in place at `cadence` steps per second: each foot's stance has the
// two-humped vertical force (rising steeply at landing, a peak as the other
// foot lifts, a valley in single support, a peak as the other foot lands,
// falling steeply at push-off). The duty factor (stance share of a stride)
// goes from 0.70 at 0.8 steps/s to 0.55 at 2.6, so double support shrinks
// with cadence; during it the weight passes smoothly from the trailing foot
// to the leading one. Each step's period varies by about 2.5 % (one sigma)
// and its force by about 2 %. A walk starts from both feet down: the weight
// moves onto one foot and the other lifts. A stop completes the step in
// progress, and the weight evens out over 0.3-0.6 s with both feet down.
// Turns and side-steps lean the body: the leading side's foot presses its
// outer edge, the other foot its inner edge; backward walking rolls to the
// heels.
//
// Other activities: stepping on (one foot onto the platform while the other
// is still on the floor, then the other joins and the weight evens out);
// standing; weight shifts while standing (to between 70/30 and 92/8 and
// back within 0.4-1.2 s, pauses between, neither foot ever unloaded); and
// stepping off (one foot lifts to the floor, the weight follows it, then
// the other foot lifts).
//
// Sensors: each reading is the cell's zero offset (2-20 device units, fixed
// per seed) plus its load times its gain (within +-10 %, fixed per seed) plus
// Gaussian noise of 0.5 device units.
//
// The person reacts to a new gait at the next moment of decision: at once
// while standing or absent (within 0.1 s), at the end of a weight shift, at
// the next landing while walking.
//
// Everything comes from the seed and the arguments: the same seed gives the
// same readings on every machine (the engine's raw output and our own
// Box-Muller, never the library's distributions).

#include <array>
#include <cstdint>
#include <optional>
#include <random>
#include <string_view>
#include <vector>

#include "load_track.h"
#include "truth_event.h"

// What the simulated person on the platform is asked to do.
enum class Gait {
  kEmpty,      // nobody on the platform
  kStand,      // standing still with a little sway
  kShift,      // standing, shifting the weight from foot to foot
  kWalk,       // walking forward on the spot
  kWalkLeft,   // walking while leaning left
  kWalkRight,  // walking while leaning right
  kBack,       // walking backward: weight on the heels
  kSideLeft,   // side-stepping to the left: no forward lean
  kSideRight,  // side-stepping to the right
  kStepOff,    // stepping off the platform, then nobody
};

inline constexpr std::array<Gait, 10> kAllGaits = {
    Gait::kEmpty,     Gait::kStand, Gait::kShift,    Gait::kWalk,      Gait::kWalkLeft,
    Gait::kWalkRight, Gait::kBack,  Gait::kSideLeft, Gait::kSideRight, Gait::kStepOff};

// The command-line name of a gait ("walk-left"), and back.
std::string_view gaitName(Gait gait);
std::optional<Gait> gaitFromName(std::string_view name);
bool isWalkingGait(Gait gait);

// The activity names of the truth: the gait names, and this one for the
// moments from the first foot on the platform until the weight is even.
inline constexpr std::string_view kStepOnActivity = "step-on";

// The eight readings of one device frame, in device-field order, in device
// units (see above).
using Readings = std::array<float, 8>;

// Who stands on the platform.
struct Walker {
  std::uint32_t seed = 1;  // fixes the person, the sensors, the noise and the variations
  double weightKg = 70.0;
  double cadence = 1.8;  // walking steps per second (two steps make a stride)
};

class GaitModel {
 public:
  explicit GaitModel(const Walker& walker);
  GaitModel(std::uint32_t seed, double cadence) : GaitModel(Walker{seed, 70.0, cadence}) {}

  // Moves the person on by `seconds`, asked to do `gait` meanwhile, and
  // returns the readings at the new moment.
  Readings advance(Gait gait, double seconds);

  // The truth events up to the current moment that were not taken yet, in
  // time order. An activity's start and the previous one's end share their
  // moment; a walk runs from the first foot leaving the platform to the
  // landing after which both feet stay down.
  std::vector<TruthEvent> takeTruth();

  double seconds() const { return time_; }

 private:
  enum class Mode { kAbsent, kStanding, kShifting, kWalking };

  // Where each foot's centre of pressure lies. Front shares run from 0 (all
  // on the back cells) to 1 (all on the front cells); outer shares likewise
  // from the inner to the outer cells.
  struct Posture {
    double landingFront;  // front share when a foot lands
    double liftFront;     // front share when it lifts
    double outerLeft;
    double outerRight;
  };

  // One step's timing, in seconds: from a landing to the next, and the
  // double support after the landing.
  struct StepTiming {
    double period;
    double doubleSupport;
  };

  static Posture postureFor(Gait gait);
  void lean(Gait gait, double seconds);
  void decide(Gait gait);
  void hold(double seconds);
  void stepOn();
  void stepOff();
  void shiftWeight();
  void startWalking(Gait gait);
  void step(Gait gait);
  void stop();
  void plan(SimFoot foot, double at, double load, double roll, Ease ease);
  void planStance(SimFoot foot, double from, const StepTiming& timing);
  void record(double at, TruthKind kind, SimFoot foot);
  void begin(std::string_view activity, double at);
  void schedule(const TruthEvent& event);
  StepTiming nextStep();
  double standingShare(SimFoot foot) const;
  LoadTrack& track(SimFoot foot) { return tracks_[foot == SimFoot::kLeft ? 0 : 1]; }
  double uniform();
  double uniform(double low, double high) { return low + (high - low) * uniform(); }
  double gaussian();
  SimFoot randomFoot() { return uniform() < 0.5 ? SimFoot::kLeft : SimFoot::kRight; }

  std::mt19937 random_;
  Walker walker_;
  double time_ = 0.0;
  Posture posture_;  // follows the gait's posture smoothly

  // The person, drawn from the seed.
  double leftExtra_ = 0.0;  // share of body weight the left foot carries beyond half
  double firstPeak_ = 0.0;  // stance forces, shares of body weight
  double valley_ = 0.0;
  double secondPeak_ = 0.0;
  std::array<double, 3> swayHz_{};
  std::array<double, 3> swayPhase_{};

  // The sensors, drawn from the seed, per device field.
  std::array<float, 8> offset_{};
  std::array<double, 8> gain_{};

  // The plan: keys of both feet up to `planEnd_`, where the next decision falls.
  std::array<LoadTrack, 2> tracks_{LoadTrack({0.0, 0.5}), LoadTrack({0.0, 0.5})};
  Mode mode_ = Mode::kAbsent;
  double planEnd_ = 0.0;
  double shiftPause_ = 0.0;             // seconds of even standing before the next shift
  SimFoot swingFoot_ = SimFoot::kLeft;  // walking: the foot that lands at `planEnd_`
  Gait walkingGait_ = Gait::kWalk;
  std::string_view activity_;  // the open segment, empty before the first

  std::vector<TruthEvent> planned_;  // in time order, some still ahead of `time_`
};
