#pragma once

#include <cstdint>
#include <vector>

#include "platform/sleeper.h"

// Returns at once; remembers how long each sleep would have been. Its clock
// moves only by those sleeps and by the test (advance), so a test decides
// when time passes. Main thread only.
class SleeperFake final : public Sleeper {
 public:
  void sleepMilliseconds(int milliseconds) override {
    sleeps_.push_back(milliseconds);
    now_ += milliseconds;
  }
  std::int64_t nowMilliseconds() override { return now_; }
  const std::vector<int>& sleeps() const { return sleeps_; }
  void advance(std::int64_t milliseconds) { now_ += milliseconds; }

 private:
  std::vector<int> sleeps_;
  std::int64_t now_ = 0;
};
