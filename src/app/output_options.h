#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "app/osc_option.h"
#include "platform/virtual_input.h"

// The command line's say on the outputs for one run; nothing of it is saved.
struct OutputOptions {
  OscOption osc;
  bool gamepad = false;               // "--gamepad": the virtual gamepad on
  std::optional<InputBackend> input;  // "--input=auto|x11|uinput": the way of the keys
};

// "auto", "x11" or "uinput", as the settings file and the command line spell them; nothing for
// any other text.
std::optional<InputBackend> parseInputBackend(std::string_view text);
