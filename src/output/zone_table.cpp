#include "output/zone_table.h"

#include "locomotion/walk_state.h"

namespace {

using Kind = KeyAction::Kind;
constexpr KeyAction press(MoveKey key) {
  return {Kind::kPress, key};
}
constexpr KeyAction release(MoveKey key) {
  return {Kind::kRelease, key};
}

constexpr std::uint8_t kFront = keyBit(MoveKey::kFront);
constexpr std::uint8_t kLeft = keyBit(MoveKey::kLeft);
constexpr std::uint8_t kBack = keyBit(MoveKey::kBack);
constexpr std::uint8_t kRight = keyBit(MoveKey::kRight);

// Rows by zone, in the order of HeadingZone: backward, left, right, ahead, on a boundary.
constexpr int kZoneCount = 5;

// Forward and turn: the side zones walk forward and sideways, a backward lean turns. The flag
// model lets go of the front and side keys on entering the turn (the turn itself is the mouse),
// and walks straight ahead on a boundary.
constexpr std::array<ZoneRow, kZoneCount> kTurnRows = {{
    {0,
     true,
     0,
     0,
     true,
     "回転",
     {release(MoveKey::kFront), release(MoveKey::kLeft), release(MoveKey::kRight)}},
    {kFront | kLeft, false, 1, -1, false, "左", {press(MoveKey::kFront), press(MoveKey::kLeft)}},
    {kFront | kRight, false, 1, 1, false, "右", {press(MoveKey::kFront), press(MoveKey::kRight)}},
    {kFront,
     false,
     1,
     0,
     false,
     "前",
     {press(MoveKey::kFront), release(MoveKey::kLeft), release(MoveKey::kRight)}},
    {kFront,
     false,
     1,
     0,
     false,
     "前",
     {press(MoveKey::kFront), release(MoveKey::kLeft), release(MoveKey::kRight)}},
}};

// Forward and side-step: backward walks backward and the side zones step sideways. The flag
// model lets go of the front key on entering a side zone only, and sends nothing on a boundary.
constexpr std::array<ZoneRow, kZoneCount> kSideStepRows = {{
    {kBack, false, -1, 0, false, "後ろ", {press(MoveKey::kBack)}},
    {kLeft, false, 0, -1, false, "左", {release(MoveKey::kFront), press(MoveKey::kLeft)}},
    {kRight, false, 0, 1, false, "右", {release(MoveKey::kFront), press(MoveKey::kRight)}},
    {kFront, false, 1, 0, false, "前", {press(MoveKey::kFront)}},
    {0, false, 0, 0, false, "境界", {}},
}};

constexpr ZoneRow kStill{};

}  // namespace

const ZoneRow& zoneRow(std::int32_t moveMode, HeadingZone zone) {
  const auto row = static_cast<std::size_t>(zone);
  if (moveMode == kMoveModeTurn) {
    return kTurnRows[row];
  }
  if (moveMode == kMoveModeSideStep) {
    return kSideStepRows[row];
  }
  return kStill;
}
