#pragma once

#include <optional>

#include "gait_model.h"

// What a key typed at the terminal asks for.
struct KeyAction {
  bool quit = false;
  Gait gait = Gait::kStand;  // when not quitting
};

// Turns the bytes of a terminal in non-canonical mode into key actions. The
// arrow keys arrive as escape sequences (ESC [ A or ESC O A), so the decoder
// remembers a partial sequence between bytes.
class KeyDecoder {
 public:
  std::optional<KeyAction> feed(unsigned char byte);

 private:
  int escapeState_ = 0;  // 0: none, 1: after ESC, 2: after ESC [ or ESC O
};
