#pragma once

#include <cstdint>

// Suspends the calling thread, and tells the time on the clock that sleeps
// are measured on. Safe to use from any thread.
class Sleeper {
 public:
  virtual ~Sleeper() = default;

  // Returns after at least `milliseconds` ms; 0 only yields.
  virtual void sleepMilliseconds(int milliseconds) = 0;

  // Milliseconds since an arbitrary start, on a clock that never goes back
  // (wall-clock changes do not move it).
  virtual std::int64_t nowMilliseconds() = 0;
};
