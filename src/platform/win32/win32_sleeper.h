#pragma once

#include "platform/sleeper.h"

class SleeperWin32 final : public Sleeper {
 public:
  void sleepMilliseconds(int milliseconds) override;
  std::int64_t nowMilliseconds() override;
};
