#pragma once

#include <optional>

#include "app/osc_option.h"
#include "platform/input_backend.h"

// The command line's say on the outputs for one run; nothing of it is saved.
struct OutputOptions {
  OscOption osc;
  bool gamepad = false;               // "--gamepad": the virtual gamepad on
  std::optional<InputBackend> input;  // "--input=auto|x11|uinput": the way of the keys
};
