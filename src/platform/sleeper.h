#pragma once

// Suspends the calling thread. Safe to use from any thread.
class Sleeper {
 public:
  virtual ~Sleeper() = default;

  // Returns after at least `milliseconds` ms; 0 only yields.
  virtual void sleepMilliseconds(int milliseconds) = 0;
};
