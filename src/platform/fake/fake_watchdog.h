#pragma once

#include "platform/watchdog.h"

// Counts the loop's heartbeats; a test sets letGo to play a watchdog that let go meanwhile.
class WatchdogFake final : public Watchdog {
 public:
  bool heartbeat() override {
    ++heartbeats;
    const bool wasLetGo = letGo;
    letGo = false;
    return wasLetGo;
  }

  int heartbeats = 0;
  bool letGo = false;
};
