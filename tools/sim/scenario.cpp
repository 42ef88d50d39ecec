#include "scenario.h"

#include <charconv>
#include <cmath>

namespace {

std::string_view trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) {
    return {};
  }
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

}  // namespace

Gait Scenario::gaitAt(double time) const {
  double total = 0.0;
  for (const Segment& segment : segments) {
    total += segment.seconds;
  }
  if (repeats && total > 0.0) {
    time = std::fmod(time, total);
  }
  double end = 0.0;
  for (const Segment& segment : segments) {
    end += segment.seconds;
    if (time < end) {
      return segment.gait;
    }
  }
  return segments.empty() ? Gait::kEmpty : segments.back().gait;
}

Scenario singleGaitScenario(Gait gait) {
  return {{{2.0, Gait::kEmpty}, {1.0, gait}}, false};
}

Scenario demoScenario() {
  return {{{2.0, Gait::kEmpty},
           {3.0, Gait::kStand},
           {10.0, Gait::kWalk},
           {8.0, Gait::kWalkLeft},
           {8.0, Gait::kWalkRight},
           {6.0, Gait::kBack},
           {5.0, Gait::kSideLeft},
           {5.0, Gait::kSideRight},
           {3.0, Gait::kStand},
           {6.0, Gait::kShift},
           {4.0, Gait::kStepOff}},
          true};
}

std::optional<Scenario> parseScenarioScript(std::string_view text, std::string& error) {
  Scenario scenario;
  int lineNumber = 0;
  while (!text.empty()) {
    const auto newline = text.find('\n');
    const std::string_view line = trim(text.substr(0, newline));
    text = newline == std::string_view::npos ? std::string_view{} : text.substr(newline + 1);
    ++lineNumber;
    if (line.empty() || line.front() == '#') {
      continue;
    }

    double seconds = 0.0;
    const auto [end, ec] = std::from_chars(line.data(), line.data() + line.size(), seconds);
    const std::string_view rest = trim(line.substr(end - line.data()));
    const auto gait = gaitFromName(rest);
    if (ec != std::errc{} || end == line.data() + line.size() || (*end != ' ' && *end != '\t') ||
        !std::isfinite(seconds) || seconds <= 0.0 || !gait) {
      error = "line " + std::to_string(lineNumber) + ": expected \"<seconds> <gait>\", got \"" +
              std::string(line) + "\"";
      return std::nullopt;
    }
    scenario.segments.push_back({seconds, *gait});
  }
  if (scenario.segments.empty()) {
    error = "the script names no gait";
    return std::nullopt;
  }
  return scenario;
}
