#pragma once

#include <optional>
#include <span>
#include <string>

// The command line's say on the OSC output for one run: "--osc" switches it on
// at the settings file's host and port, "--osc=HOST:PORT" at that destination
// ("--osc=HOST" keeps the file's port). Nothing of it is saved.
struct OscOption {
  bool on = false;
  std::optional<std::string> host;
  std::optional<std::string> port;
};

// Picks the OSC option out of the arguments after the program name; other
// arguments are left to their own parsers. The last "--osc" counts.
OscOption parseOscOption(std::span<const char* const> args);
