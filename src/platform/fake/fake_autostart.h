#pragma once

#include "platform/autostart.h"

// Remembers the switch, as a user's session would.
class AutostartFake final : public Autostart {
 public:
  bool isOn() const override { return on_; }
  void set(bool on) override { on_ = on; }

 private:
  bool on_ = false;
};
