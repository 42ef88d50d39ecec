#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <random>
#include <string_view>

// What the simulated person on the platform is doing.
enum class Gait {
  kEmpty,      // nobody on the platform
  kStand,      // standing still with a little sway
  kWalk,       // walking forward on the spot
  kWalkLeft,   // walking while leaning left
  kWalkRight,  // walking while leaning right
  kBack,       // walking backward: weight on the heels
  kSideLeft,   // side-stepping to the left: no forward lean
  kSideRight,  // side-stepping to the right
  kStepOff,    // stepping off the platform, then nobody
};

inline constexpr std::array<Gait, 9> kAllGaits = {
    Gait::kEmpty, Gait::kStand,    Gait::kWalk,      Gait::kWalkLeft, Gait::kWalkRight,
    Gait::kBack,  Gait::kSideLeft, Gait::kSideRight, Gait::kStepOff};

// The command-line name of a gait ("walk-left"), and back.
std::string_view gaitName(Gait gait);
std::optional<Gait> gaitFromName(std::string_view name);

// The eight readings of one device frame, in device-field order, in device
// units: a cell at its default calibrated maximum reads 200 (100 for the two
// half-sensitivity cells at positions 0 and 7).
using Readings = std::array<float, 8>;

// A deterministic physical model of one person on the eight load cells.
//
// Each foot rests on four cells: front and back, outer and inner. Positions
// 0-3 are the left foot (0 front-outer, 1 back-outer, 2 front-inner, 3
// back-inner), 4-7 the right foot (4 front-inner, 5 back-inner, 6
// front-outer, 7 back-outer). A foot's load is spread over its cells by its
// centre of pressure: how far forward and how far outward it lies.
//
// Walking follows a stride cycle: each foot is on the cells for 60 % of a
// stride with the classic two-humped load curve, landing on the heel and
// rolling to the toes; the last part of its stance unloads steeply, so the
// lift-off is over within about a frame at 25 Hz. Turns and side-steps lean
// the body: the leading side's foot presses its outer edge, the other foot
// its inner edge. The person steps on before standing or walking, walks on
// to the next moment of even double support before standing still, and
// steps off (one foot, then the other) before the platform is empty.
class GaitModel {
 public:
  // `cadence` is in steps per second (two steps make a stride); the seed
  // fixes the cell offsets, the noise and the stride-to-stride variation.
  GaitModel(std::uint32_t seed, double cadence);

  // Moves the person on by `seconds` toward `gait` and returns the readings
  // at the new moment.
  Readings advance(Gait gait, double seconds);

  // Feet lifted off the platform while walking: the steps an ideal step
  // counter would have counted so far.
  std::int64_t liftOffs() const { return liftOffs_; }

 private:
  enum class Phase { kAbsent, kSteppingOn, kStanding, kWalking, kSteppingOff };

  // Where each foot's centre of pressure lies. Front shares run from 0 (all
  // on the back cells) to 1 (all on the front cells); outer shares likewise
  // from the inner to the outer cells.
  struct Posture {
    double landingFront;  // front share when a foot lands
    double liftFront;     // front share when it lifts
    double outerLeft;
    double outerRight;
  };

  // The vertical load of each foot as a share of body weight, and the
  // front share of each foot's centre of pressure at this moment.
  struct FeetLoad {
    double left = 0.0;
    double right = 0.0;
    double leftFront = 0.5;
    double rightFront = 0.5;
  };

  static Posture postureFor(Gait gait);
  void moveOn(Gait gait, double seconds);
  FeetLoad feetLoad() const;
  double uniform();
  double gaussian();

  std::mt19937 random_;
  double cadence_;
  Phase phase_ = Phase::kAbsent;
  double time_ = 0.0;        // seconds since the start
  double phaseTime_ = 0.0;   // seconds spent in the current phase
  double stride_ = 0.0;      // stride cycle position, 0 to 1
  double strideRate_ = 0.0;  // strides per second of the current stride
  Posture posture_;          // follows the gait's posture smoothly
  std::array<double, 2> swayPhase_{};
  std::array<float, 8> offset_{};  // per device field, in device units
  std::int64_t liftOffs_ = 0;
};
