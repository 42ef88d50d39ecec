#pragma once

#include <cstdint>
#include <optional>

// Tells, pass by pass, whether the device's frames still flow, and so whether
// the walking state may drive any input in the user's programs. The walking
// flag changes only on a new frame; a stream that stopped (a hung device, a
// loose cable) leaves the last flag standing, and a walker who stopped would
// keep walking in the game.
//
// Input is live while the link is connected and the last new frame came less
// than kStallTimeoutMs ago. Every output that acts on the user's behalf takes
// this one notion. Main thread only.
class FrameWatch {
 public:
  // What a user feels as "stopped", and over six frame periods of a 25 Hz
  // device, so that a late or lost frame is not taken for a stall.
  static constexpr std::int64_t kStallTimeoutMs = 250;

  // One processing pass at `nowMs` (a monotonic clock): `newFrame` tells
  // whether this pass's update worked on a new device frame.
  void observePass(bool newFrame, std::int64_t nowMs);
  // The link was lost: no earlier frame counts any more.
  void forgetFrames();

  bool inputLive() const { return inputLive_; }

 private:
  std::optional<std::int64_t> lastFrameMs_;
  bool inputLive_ = false;
};
