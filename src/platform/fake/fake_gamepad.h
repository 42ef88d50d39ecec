#pragma once

#include <vector>

#include "platform/gamepad.h"

// Records every move of the sticks as data.
class GamepadFake final : public Gamepad {
 public:
  void moveSticks(const PadSticks& sticks) override { moves.push_back(sticks); }

  // Where the sticks stand: centred until the first move.
  PadSticks sticks() const { return moves.empty() ? PadSticks{} : moves.back(); }

  std::vector<PadSticks> moves;
};
