#pragma once

#include "platform/virtual_input.h"

// Windows makes no virtual input device without a driver of its own: the keys keep going
// through SendInput, and the gamepad is refused, each with one line saying so.
class VirtualInputWin32 final : public VirtualInput {
 public:
  void routeKeys(InputBackend backend) override;
  Gamepad* openGamepad() override;
  void close() override {}
};
