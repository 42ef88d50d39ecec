#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gait_model.h"

// A timed sequence of gaits. After its last segment a scenario either starts
// again (the demo) or keeps its last gait.
struct Scenario {
  struct Segment {
    double seconds;
    Gait gait;
  };
  std::vector<Segment> segments;
  bool repeats = false;

  // The gait `time` seconds after the start.
  Gait gaitAt(double time) const;
};

// Nobody on the platform for two seconds (a program that zeroes the cells as
// it connects sees them unloaded), then `gait` for good.
Scenario singleGaitScenario(Gait gait);

// Every gait in turn, starting and ending with an empty platform, for ever.
Scenario demoScenario();

// Reads a script of "<seconds> <gait>" lines; blank lines and lines starting
// with "#" are skipped. On a bad line returns nothing and says why in `error`.
std::optional<Scenario> parseScenarioScript(std::string_view text, std::string& error);
