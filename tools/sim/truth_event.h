#pragma once

#include <string>
#include <string_view>

// A foot of the simulated person.
enum class SimFoot { kLeft, kRight };

// What happened: an activity segment began or ended, or a foot's contact
// with the platform ended (off) or began (down).
enum class TruthKind { kStart, kEnd, kOff, kDown };

// One ground-truth event of the simulated person, at its exact moment on the
// simulated clock (not rounded to a frame).
struct TruthEvent {
  double seconds = 0.0;  // since the model was made
  TruthKind kind = TruthKind::kStart;
  SimFoot foot = SimFoot::kLeft;  // for kOff and kDown
  std::string_view activity;      // for kStart and kEnd: a gait name or "step-on"; static text

  bool operator==(const TruthEvent&) const = default;
};

std::string_view footName(SimFoot foot);
std::string_view truthKindName(TruthKind kind);

// The event's line of a truth file, without the line feed:
// "<seconds with 4 decimals> <kind> <activity or foot>", e.g. "12.3400 off left".
std::string truthLine(const TruthEvent& event);
