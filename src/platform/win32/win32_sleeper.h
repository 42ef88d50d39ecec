#pragma once

#include "platform/sleeper.h"

class SleeperWin32 final : public Sleeper {
 public:
  void sleepMilliseconds(int milliseconds) override;
  std::int64_t nowMilliseconds() override { return counterMilliseconds(); }
  // The performance counter in milliseconds, for whoever in the backend needs the same clock.
  static std::int64_t counterMilliseconds();
};
