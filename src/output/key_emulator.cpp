#include "output/key_emulator.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "locomotion/walk_state.h"

namespace {

// Scan-code events: games that read the keyboard by key position (raw input, DirectInput) see
// them as real key presses.
constexpr std::uint32_t kPressFlags = kKeyEventScanCode;
constexpr std::uint32_t kReleaseFlags = kKeyEventScanCode | kKeyEventKeyUp;

std::size_t slot(MoveKey key) {
  return static_cast<std::size_t>(key);
}

}  // namespace

KeyEmulator::KeyEmulator(InputInjector& injector) : injector_(injector) {}

void KeyEmulator::prepare(const WalkState& state) {
  const std::pair<MoveKey, std::int32_t> codes[kKeyCount] = {
      {MoveKey::kFront, state.moveFrontKeyCode},
      {MoveKey::kBack, state.moveBackKeyCode},
      {MoveKey::kLeft, state.moveLeftKeyCode},
      {MoveKey::kRight, state.moveRightKeyCode}};
  for (const auto& [key, code] : codes) {
    KeyInput& input = keys_[slot(key)];
    input.virtualKey = static_cast<std::uint16_t>(code & 0xFFFF);
    input.scanCode = injector_.scanCodeOf(input.virtualKey);
    keyDown_[slot(key)] = false;
  }
  mouseButtonHeld_ = false;
  repeatingKey_.reset();
  lastMoveMode_ = state.moveMode;
}

void KeyEmulator::step(const WalkState& state, const Intent& intent, MovementModel model,
                       bool inputLive, std::int64_t nowMs) {
  nowMs_ = nowMs;
  lastAsked_.reset();
  if (!inputLive) {
    releaseHeld();
    return;
  }
  // Leaving desktop mode lets go of everything; VR passes then send nothing.
  if (state.appMode != kAppModeDesktop) {
    releaseHeld();
    lastMoveMode_ = state.moveMode;
    return;
  }
  // Keys held for one movement mode mean nothing in the other.
  if (state.moveMode != lastMoveMode_) {
    releaseHeld();
    lastMoveMode_ = state.moveMode;
  }
  if (state.moveMode != kMoveModeSideStep && state.moveMode != kMoveModeTurn) {
    releaseHeld();
    return;
  }
  if (!intent.moving) {
    releaseHeld();
    return;
  }
  const ZoneRow& row = zoneRow(state.moveMode, intent.zone);
  if (model == MovementModel::kFlag) {
    stepFlag(state, row);
  } else {
    stepSteady(state, intent, row);
  }
  followRepeat();
}

void KeyEmulator::releaseAll() {
  releaseHeld();
  injector_.flush();
}

// The row's events, as they stand: presses repeat on every pass, and keys the row does not name
// stay as they are. The drag's button goes down once; the turn moves on every pass.
void KeyEmulator::stepFlag(const WalkState& state, const ZoneRow& row) {
  if (!row.mouseTurn) {
    // The heading has left the backward zone: the drag ends before anything else.
    releaseMouseButton();
  }
  for (const KeyAction& action : row.flagActions) {
    if (action.kind == KeyAction::Kind::kPress) {
      press(action.key);
    } else if (action.kind == KeyAction::Kind::kRelease) {
      release(action.key);
    }
  }
  if (row.mouseTurn) {
    pressMouseButton();
    turnOnePass(state.headingAngle, state.rotationSpeed);
  }
}

// Exactly the row's keys are down: the others go up first, so no two directions overlap.
void KeyEmulator::stepSteady(const WalkState& state, const Intent& intent, const ZoneRow& row) {
  if (!row.mouseTurn) {
    releaseMouseButton();
  }
  for (const MoveKey key : kMoveKeys) {
    if (!(row.heldKeys & keyBit(key))) {
      release(key);
    }
  }
  for (const MoveKey key : kMoveKeys) {
    if (row.heldKeys & keyBit(key)) {
      press(key);
    }
  }
  if (row.mouseTurn) {
    if (!mouseButtonHeld_) {
      turnCarry_ = 0.0;
      turnedToMs_ = nowMs_;
    }
    pressMouseButton();
    turnAtRate(intent, state.rotationSpeed);
  }
}

// Relative move in pixels: 0.001 * heading * |heading| * rotationSpeed, in
// double precision, truncated toward zero; +-32 at most for a heading within
// +-180 degrees and a speed within 0 to 1. A turn that is not a number in the
// pixel range (a not-a-number speed from a hand-edited settings file) moves
// nothing: the move event still goes out, with no motion.
void KeyEmulator::turnOnePass(float heading, float rotationSpeed) {
  const double a = heading;
  const double amount =
      std::trunc(a > 0 ? a * 0.001 * a * rotationSpeed : a * -0.001 * a * rotationSpeed);
  const bool inRange = amount >= std::numeric_limits<std::int32_t>::min() &&
                       amount <= std::numeric_limits<std::int32_t>::max();
  injector_.sendMouse(
      {.dx = inRange ? static_cast<std::int32_t>(amount) : 0, .dy = 0, .flags = kMouseEventMove});
}

// The turn toward the intent's side at heading * |heading| * rotationSpeed pixels per second,
// the heading at most half a turn. Whole pixels go out as they add up, so a fast loop sends
// many small moves and a slow one fewer larger ones, at the same rate. A pass late by more
// than a few frames moves no more than one on time would.
void KeyEmulator::turnAtRate(const Intent& intent, float rotationSpeed) {
  constexpr std::int64_t kLongestPassMs = 50;
  const double angle = std::min(std::fabs(static_cast<double>(intent.headingAngle)), 180.0);
  double pixelsPerSecond = angle * angle * rotationSpeed;
  if (!std::isfinite(pixelsPerSecond)) {
    pixelsPerSecond = 0.0;
  }
  const std::int64_t elapsedMs = std::clamp<std::int64_t>(nowMs_ - turnedToMs_, 0, kLongestPassMs);
  turnedToMs_ = nowMs_;
  turnCarry_ += pixelsPerSecond * static_cast<double>(elapsedMs) / 1000.0;
  const double whole = std::trunc(turnCarry_);
  if (whole < 1.0) {
    return;
  }
  turnCarry_ -= whole;
  const auto dx = static_cast<std::int32_t>(std::min(whole, 1.0e6));
  injector_.sendMouse({.dx = intent.turnRight ? dx : -dx, .dy = 0, .flags = kMouseEventMove});
}

// A key already down goes down again only as its repeat, when that is due. A key the user holds
// on their own keyboard is theirs: it is neither pressed nor, later, released.
void KeyEmulator::press(MoveKey key) {
  if (!keyDown_[slot(key)] && injector_.userHoldsKey(keys_[slot(key)].virtualKey)) {
    return;
  }
  lastAsked_ = key;
  if (keyDown_[slot(key)]) {
    if (repeatingKey_ != key || !repeat_ || nowMs_ < nextRepeatMs_) {
      return;
    }
    // A late pass sends one repeat, never a burst: the next one keeps the
    // rate if it can, else comes a whole interval after this one.
    nextRepeatMs_ += repeat_->intervalMs;
    if (nextRepeatMs_ <= nowMs_) {
      nextRepeatMs_ = nowMs_ + repeat_->intervalMs;
    }
  }
  keys_[slot(key)].flags = kPressFlags;
  injector_.sendKey(keys_[slot(key)]);
  keyDown_[slot(key)] = true;
}

// Only a key this program holds goes up: a release of any other would let go
// of a key the user holds on the real keyboard.
void KeyEmulator::release(MoveKey key) {
  if (!keyDown_[slot(key)]) {
    return;
  }
  // The user pressed it too meanwhile: their release lets it go, ours would let go of theirs.
  if (!injector_.userHoldsKey(keys_[slot(key)].virtualKey)) {
    keys_[slot(key)].flags = kReleaseFlags;
    injector_.sendKey(keys_[slot(key)]);
  }
  keyDown_[slot(key)] = false;
  if (repeatingKey_ == key) {
    repeatingKey_.reset();
  }
}

// After the pass's events: the key it asked for last repeats from now on, a
// delay after it became the one (as a keyboard repeats the key pressed last).
// A pass that asks for no key changes nothing.
void KeyEmulator::followRepeat() {
  if (!lastAsked_ || lastAsked_ == repeatingKey_) {
    return;
  }
  repeatingKey_ = lastAsked_;
  repeat_ = injector_.keyRepeat();
  if (repeat_) {
    nextRepeatMs_ = nowMs_ + repeat_->delayMs;
  }
}

// Held keys in the order front, left, back, right, then the mouse button.
void KeyEmulator::releaseHeld() {
  for (const MoveKey key : kMoveKeys) {
    release(key);
  }
  releaseMouseButton();
}

void KeyEmulator::pressMouseButton() {
  if (!mouseButtonHeld_) {
    injector_.sendMouse({.dx = 0, .dy = 0, .flags = kMouseEventLeftDown});
    mouseButtonHeld_ = true;
  }
}

void KeyEmulator::releaseMouseButton() {
  if (mouseButtonHeld_) {
    injector_.sendMouse({.dx = 0, .dy = 0, .flags = kMouseEventLeftUp});
    mouseButtonHeld_ = false;
  }
}
