#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

class WalkIntent;
struct WalkState;

// What the graph shows of one device frame.
struct WalkSample {
  std::int64_t timeMs = 0;    // Sleeper clock, when the frame was decided on
  float motionLevel = 0.0f;   // decides walking against walkFThreshold
  float headingAngle = 0.0f;  // degrees, -180 to 180
  float leftAverage = 0.0f;   // normalized loads: 5 at the calibrated maximum
  float rightAverage = 0.0f;
  float frontBackMean = 0.0f;  // front minus back, sliding mean
  float lateralMean = 0.0f;    // left minus right, sliding mean
  bool walking = false;        // the walking flag
  bool moving = false;         // the walk intent
  bool leftDown = false;       // each foot on the platform
  bool rightDown = false;
  bool step = false;  // the step total went up on this frame
};

// The last seconds of the walking state, one sample per device frame, oldest first. A ring of
// fixed size: recording a frame never allocates. Main thread only.
class WalkHistory {
 public:
  // How far back the graph looks.
  static constexpr std::int64_t kSpanMs = 10'000;
  // Ten seconds of a device as fast as 400 frames a second.
  static constexpr std::size_t kCapacity = 4096;

  // Adds the frame `state` and `intent` just decided on, at `timeMs`.
  void record(const WalkState& state, const WalkIntent& intent, std::int64_t timeMs);
  // Forgets every sample (a new connection starts a new graph).
  void clear();

  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  // Sample `index`, 0 the oldest kept.
  const WalkSample& operator[](std::size_t index) const {
    return samples_[(first_ + index) % kCapacity];
  }
  const WalkSample& newest() const { return (*this)[count_ - 1]; }
  // Changes whenever a sample is added or the samples are forgotten.
  std::uint64_t version() const { return version_; }

 private:
  std::array<WalkSample, kCapacity> samples_{};
  std::size_t first_ = 0;
  std::size_t count_ = 0;
  std::uint64_t version_ = 0;
  std::int32_t lastStepTotal_ = 0;
};
