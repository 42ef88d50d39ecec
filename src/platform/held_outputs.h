#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// What the program holds outside itself at one moment: the keys it pressed (by the backend's
// scan code) and the mouse button it holds, the OSC axes whose last value was not 0, with
// their destination, and whether the virtual gamepad's sticks are off centre. Another thread or
// process lets go of it when the program cannot.
struct HeldOutputs {
  std::vector<std::uint16_t> keys;
  bool button = false;
  std::string oscHost;  // empty while no OSC destination is open
  std::uint16_t oscPort = 0;
  std::vector<std::string> oscMoving;
  bool padOffCentre = false;

  bool anything() const { return !keys.empty() || button || !oscMoving.empty() || padOffCentre; }

  // One text, ended by a line "end", that fromText reads back.
  std::string text() const;
  static HeldOutputs fromText(std::string_view text);

  bool operator==(const HeldOutputs&) const = default;
};
