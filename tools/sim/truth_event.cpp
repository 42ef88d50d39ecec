#include "truth_event.h"

#include <array>

#include "common/number_text.h"

std::string_view footName(SimFoot foot) {
  return foot == SimFoot::kLeft ? "left" : "right";
}

std::string_view truthKindName(TruthKind kind) {
  switch (kind) {
    case TruthKind::kStart:
      return "start";
    case TruthKind::kEnd:
      return "end";
    case TruthKind::kOff:
      return "off";
    case TruthKind::kDown:
      return "down";
  }
  return "";
}

std::string truthLine(const TruthEvent& event) {
  std::array<char, kMaxFixedTextLength> seconds;
  char* const end = formatFixed(event.seconds, 4, seconds.data(), seconds.data() + seconds.size());
  const bool aboutFoot = event.kind == TruthKind::kOff || event.kind == TruthKind::kDown;
  std::string line(seconds.data(), end);
  line += ' ';
  line += truthKindName(event.kind);
  line += ' ';
  line += aboutFoot ? footName(event.foot) : event.activity;
  return line;
}
