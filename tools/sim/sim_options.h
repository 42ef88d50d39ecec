#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// The command line of veltrad-sim.
struct SimOptions {
  int port = 3;                         // the link is named "com<port>"
  double rate = 25.0;                   // frames per second
  std::int64_t counterModulus = 65536;  // the frame counter runs 0 .. modulus-1
  std::string scenario = "demo";        // gait name, "demo" or script file
  std::string play;                     // a recording to play instead of a scenario
  bool toStdout = false;                // frames to standard output, no pseudo-terminal
  std::optional<double> duration;       // seconds of frames; none: until stopped
  bool realtime = true;                 // false: generate as fast as possible
  std::uint32_t seed = 1;
  double cadence = 1.8;    // steps per second
  double weightKg = 70.0;  // the walker's body weight
  std::string truth;       // a file for the walker's truth events, one a line
  bool help = false;
};

// Reads the arguments after the program name. On a bad argument returns
// nothing and says why in `error`.
std::optional<SimOptions> parseSimOptions(std::span<const char* const> args, std::string& error);

// The --help text.
std::string_view simUsage();
