#pragma once

#include <optional>

#include "platform/fake/fake_gamepad.h"
#include "platform/virtual_input.h"

// Virtual devices as data: the route asked for, the pad and whether it is open. A test can
// refuse the pad, as a system without uinput or without the permission would.
class VirtualInputFake final : public VirtualInput {
 public:
  void routeKeys(InputBackend backend) override { route = backend; }
  Gamepad* openGamepad() override {
    ++gamepadOpens;
    padOpen = !refuseGamepad;
    return padOpen ? &pad : nullptr;
  }
  void close() override {
    padOpen = false;
    ++closes;
  }

  bool refuseGamepad = false;
  std::optional<InputBackend> route;
  GamepadFake pad;
  bool padOpen = false;
  int gamepadOpens = 0;
  int closes = 0;
};
