#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "common/enum_names.h"

// Which way the emulated keys and mouse go: through the display server (X11's XTest, Windows'
// SendInput), or through a virtual keyboard and pointer that the kernel makes (Linux uinput),
// which every program reads under any display server; auto picks uinput on a Wayland session
// that may make them.
enum class InputBackend { kAuto, kX11, kUinput };

// Their names, by value, as the settings file's [input] backend and the command line's --input
// spell them.
inline constexpr std::array<std::string_view, 3> kInputBackendNames = {"auto", "x11", "uinput"};

inline std::optional<InputBackend> parseInputBackend(std::string_view text) {
  return enumNamed<InputBackend>(text, kInputBackendNames);
}
