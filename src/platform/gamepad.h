#pragma once

#include <cstdint>

// The sticks of a two-stick game controller in evdev's units: -32768 to 32767 on each axis, 0
// centred; pushed forward (Y) and pushed left (X) are negative.
struct PadSticks {
  std::int16_t leftX = 0;
  std::int16_t leftY = 0;
  std::int16_t rightX = 0;

  bool operator==(const PadSticks&) const = default;
};

// A virtual game controller that games read as a standard two-stick pad.
class Gamepad {
 public:
  virtual ~Gamepad() = default;

  // Moves the sticks to `sticks`: one event for each axis that changed, then one report
  // closing them, so a game never sees half a move. Nothing when nothing changed.
  virtual void moveSticks(const PadSticks& sticks) = 0;
};
