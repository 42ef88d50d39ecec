#pragma once

#include <cstdint>
#include <optional>

// When each block of a recording is played, in microseconds after playing began: at the pace the
// blocks arrived, except that no block waits longer than kLongestWaitUs after the one before it.
// A longer gap is a damaged or edited time (a stall the program would notice lasts well under a
// second), and a player that waits days for it looks hung. A time before the previous block's is
// played at once after it.
class PlaybackClock {
 public:
  static constexpr std::int64_t kLongestWaitUs = 10'000'000;

  // The play time of the next block, recorded at `microseconds` since the recording started.
  std::int64_t dueMicroseconds(std::int64_t microseconds);

  // The recorded gap before the last block when it was cut down to kLongestWaitUs.
  std::optional<std::int64_t> lastCutGapUs() const { return lastCutGapUs_; }

 private:
  std::optional<std::int64_t> previousRecordedUs_;
  std::int64_t dueUs_ = 0;
  std::optional<std::int64_t> lastCutGapUs_;
};
