#include "playback_clock.h"

#include <algorithm>

std::int64_t PlaybackClock::dueMicroseconds(std::int64_t microseconds) {
  // The first block plays at its recorded time, like every other one after its predecessor.
  const std::int64_t gap = microseconds - previousRecordedUs_.value_or(0);
  previousRecordedUs_ = microseconds;
  lastCutGapUs_.reset();
  if (gap > kLongestWaitUs) {
    lastCutGapUs_ = gap;
  }
  dueUs_ += std::clamp<std::int64_t>(gap, 0, kLongestWaitUs);
  return dueUs_;
}
