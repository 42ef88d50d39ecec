#include "platform/held_outputs.h"

#include <algorithm>
#include <charconv>

namespace {

std::string_view nextLine(std::string_view& text) {
  const std::size_t end = std::min(text.find('\n'), text.size());
  const std::string_view line = text.substr(0, end);
  text.remove_prefix(std::min(end + 1, text.size()));
  return line;
}

std::string_view nextWord(std::string_view& line) {
  const std::size_t end = std::min(line.find(' '), line.size());
  const std::string_view word = line.substr(0, end);
  line.remove_prefix(std::min(end + 1, line.size()));
  return word;
}

template <typename Number>
Number numberOf(std::string_view word) {
  Number value{};
  std::from_chars(word.data(), word.data() + word.size(), value);
  return value;
}

}  // namespace

std::string HeldOutputs::text() const {
  std::string text = "keys";
  for (const std::uint16_t key : keys) {
    text += ' ' + std::to_string(key);
  }
  text += button ? "\nbutton 1\n" : "\nbutton 0\n";
  text += "moving";
  for (const std::string& address : oscMoving) {
    text += ' ' + address;
  }
  text += padOffCentre ? "\npad 1" : "\npad 0";
  // The host last and alone: it may hold blanks.
  text += "\nosc " + std::to_string(oscPort) + ' ' + oscHost + "\nend\n";
  return text;
}

HeldOutputs HeldOutputs::fromText(std::string_view text) {
  HeldOutputs held;
  while (!text.empty()) {
    std::string_view line = nextLine(text);
    const std::string_view what = nextWord(line);
    if (what == "keys") {
      while (!line.empty()) {
        held.keys.push_back(numberOf<std::uint16_t>(nextWord(line)));
      }
    } else if (what == "button") {
      held.button = line == "1";
    } else if (what == "moving") {
      while (!line.empty()) {
        held.oscMoving.emplace_back(nextWord(line));
      }
    } else if (what == "pad") {
      held.padOffCentre = line == "1";
    } else if (what == "osc") {
      held.oscPort = numberOf<std::uint16_t>(nextWord(line));
      held.oscHost = line;
    }
  }
  return held;
}
