#pragma once

#include "platform/sleeper.h"

// Sleeps on the monotonic clock, so wall-clock changes do not stretch a sleep.
class SleeperPosix final : public Sleeper {
 public:
  void sleepMilliseconds(int milliseconds) override;
  std::int64_t nowMilliseconds() override;
};
