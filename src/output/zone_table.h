#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "output/heading_zone.h"

// The four movement keys, in the order the key codes are stored and held keys are let go.
enum class MoveKey : std::uint8_t { kFront, kLeft, kBack, kRight };
inline constexpr std::array<MoveKey, 4> kMoveKeys = {MoveKey::kFront, MoveKey::kLeft,
                                                     MoveKey::kBack, MoveKey::kRight};

// A key's press or release, as a step sends it.
struct KeyAction {
  enum class Kind : std::uint8_t { kNone, kPress, kRelease };
  Kind kind = Kind::kNone;
  MoveKey key = MoveKey::kFront;
};

// What walking toward one heading zone does in one movement mode, for every output.
struct ZoneRow {
  // The keys held while walking this way (bits by MoveKey).
  std::uint8_t heldKeys = 0;
  // Walking this way turns by dragging the mouse instead of pressing keys.
  bool mouseTurn = false;
  // The signs of the analog axes: forward +1 / backward -1, right +1 / left -1, and whether
  // the turn axis moves.
  std::int8_t forward = 0;
  std::int8_t sideways = 0;
  bool turns = false;
  // The word the graph puts before the keys: the direction, or the turn.
  std::string_view word;
  // The events a pass of the flag-following model sends, in order: a press repeats, a release
  // goes out only for a key that is down, and keys not named keep their state.
  std::array<KeyAction, 3> flagActions{};
};

inline constexpr std::uint8_t keyBit(MoveKey key) {
  return static_cast<std::uint8_t>(1u << static_cast<unsigned>(key));
}

// The row for walking toward `zone` in `moveMode` (kMoveModeSideStep or kMoveModeTurn); any
// other mode moves nothing.
const ZoneRow& zoneRow(std::int32_t moveMode, HeadingZone zone);
