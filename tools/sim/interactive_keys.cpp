/*
 * Turns terminal bytes into key actions. Plain bytes map straight to letter actions, and arrow
 * keys arrive as three-byte escape sequences that KeyDecoder follows one byte at a time through
 * its escape state.
 */
#include "interactive_keys.h"

namespace {

constexpr unsigned char kEscape = 0x1B;

std::optional<KeyAction> arrowAction(unsigned char final) {
  switch (final) {
    case 'A':
      return KeyAction{false, Gait::kWalk};
    case 'B':
      return KeyAction{false, Gait::kBack};
    case 'C':
      return KeyAction{false, Gait::kWalkRight};
    case 'D':
      return KeyAction{false, Gait::kWalkLeft};
    default:
      return std::nullopt;
  }
}

std::optional<KeyAction> letterAction(unsigned char key) {
  switch (key) {
    case 'w':
      return KeyAction{false, Gait::kWalk};
    case 'b':
      return KeyAction{false, Gait::kBack};
    case 'a':
      return KeyAction{false, Gait::kSideLeft};
    case 'd':
      return KeyAction{false, Gait::kSideRight};
    case 's':
    case ' ':
      return KeyAction{false, Gait::kStand};
    case 'f':
      return KeyAction{false, Gait::kShift};
    case 'e':
      return KeyAction{false, Gait::kEmpty};
    case 'o':
      return KeyAction{false, Gait::kStepOff};
    // The gait here only fills the field: main returns on quit without reading it.
    case 'q':
      return KeyAction{true, Gait::kStand};
    default:
      return std::nullopt;
  }
}

}  // namespace

// An ESC always restarts the sequence, even inside a partial one.
std::optional<KeyAction> KeyDecoder::feed(unsigned char byte) {
  if (byte == kEscape) {
    escapeState_ = 1;
    return std::nullopt;
  }
  if (escapeState_ == 1) {
    // After ESC, any byte other than '[' or 'O' is swallowed rather than read as a letter.
    escapeState_ = (byte == '[' || byte == 'O') ? 2 : 0;
    return std::nullopt;
  }
  if (escapeState_ == 2) {
    escapeState_ = 0;
    // An unknown final byte, such as 'Z', gives no action but still resets the state.
    return arrowAction(byte);
  }
  return letterAction(byte);
}
