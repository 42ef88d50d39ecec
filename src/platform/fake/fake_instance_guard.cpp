#include "platform/fake/fake_instance_guard.h"

bool InstanceGuardFake::acquire() {
  held_ = !heldElsewhere_;
  return held_;
}
