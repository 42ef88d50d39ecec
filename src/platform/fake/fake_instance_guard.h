#pragma once

#include "platform/instance_guard.h"

// A guard whose other holder is the test's to say.
class InstanceGuardFake final : public InstanceGuard {
 public:
  // Whether another copy of the program holds the guard.
  void setHeldElsewhere(bool held) { heldElsewhere_ = held; }
  bool held() const { return held_; }

  bool acquire() override;
  void release() override { held_ = false; }

 private:
  bool heldElsewhere_ = false;
  bool held_ = false;
};
