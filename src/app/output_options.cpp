#include "app/output_options.h"

std::optional<InputBackend> parseInputBackend(std::string_view text) {
  if (text == "auto") {
    return InputBackend::kAuto;
  }
  if (text == "x11") {
    return InputBackend::kX11;
  }
  if (text == "uinput") {
    return InputBackend::kUinput;
  }
  return std::nullopt;
}
