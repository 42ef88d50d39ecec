#pragma once

#include <array>
#include <cstdint>

struct WalkState;

enum class Foot { kLeft, kRight };

// A foot landing on the platform or leaving it, at the first frame that showed it (a foot is
// known to have left or landed a little later).
struct FootEvent {
  enum class Kind { kOff, kDown };
  Kind kind = Kind::kDown;
  Foot foot = Foot::kLeft;
  std::int64_t timeMs = 0;
};

// Each foot on the platform or in the air, told from the eight loads, and the body weight the
// feet carry, learned while someone is on the platform. Main thread only.
//
// Loads are in calibrated maxima (a cell's load over its maximum; the four cells of a foot
// summed), so the two half-sensitivity cells count as much as the others. A foot is in the air
// when it has carried less than 1 % of the body weight for a moment and lands again above 6 %:
// a foot resting on the platform during a weight shift still carries its leg, while a lifted
// one carries nothing.
// Every duration is measured in milliseconds on the caller's clock, so the same walk reads the
// same at any frame rate.
class FootContact {
 public:
  // One device frame decided at `timeMs`: follows the loads, the weight and each foot. Returns
  // how many foot events this frame made (0 to 2); they are `events()[0..count)`.
  int frame(const WalkState& state, std::int64_t timeMs);

  bool down(Foot foot) const { return down_[index(foot)]; }
  // The load of a foot and of both, in calibrated maxima.
  double load(Foot foot) const { return load_[index(foot)]; }
  double total() const { return load_[0] + load_[1]; }
  // The learned body weight, in calibrated maxima; 0 while nobody is on the platform.
  double bodyWeight() const { return bodyWeight_; }
  bool occupied() const { return occupied_; }
  // Both feet have stood on the platform long enough since someone stepped on for their weight
  // to be known: a step may start walking. Stepping off (or an empty platform) ends it.
  bool settled() const { return settled_; }
  // The platform carries clearly less than the body while a foot is off: a foot went to the
  // floor, the person is stepping off.
  bool leaving() const;
  const std::array<FootEvent, 2>& events() const { return events_; }

  static int index(Foot foot) { return foot == Foot::kLeft ? 0 : 1; }
  static Foot other(Foot foot) { return foot == Foot::kLeft ? Foot::kRight : Foot::kLeft; }

 private:
  void learnWeight(std::int64_t timeMs);
  // Below this load a foot is in the air.
  double offLoad() const;

  std::array<double, 2> load_{};
  std::array<bool, 2> down_{};
  // The first frame of a foot's load on the far side of kOffShare: a foot down below it, or a foot
  // in the air above it; -1 while it is not.
  std::array<std::int64_t, 2> lightSinceMs_ = {-1, -1};
  std::array<FootEvent, 2> events_{};
  double bodyWeight_ = 0.0;
  bool occupied_ = false;
  bool settled_ = false;
  std::int64_t occupiedSinceMs_ = 0;
  std::int64_t onPlatformSinceMs_ = 0;  // since stepping on, or since a foot last went to the floor
  std::int64_t bothDownSinceMs_ = -1;   // -1 while a foot is off
  std::int64_t lastFrameMs_ = 0;
};
