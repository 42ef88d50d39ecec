#include "output/key_emulator.h"

#include <cmath>
#include <limits>

#include "locomotion/walk_state.h"
#include "output/heading_zone.h"

namespace {

// Scan-code events: games that read the keyboard by key position (raw input, DirectInput) see
// them as real key presses.
constexpr std::uint32_t kPressFlags = kKeyEventScanCode;
constexpr std::uint32_t kReleaseFlags = kKeyEventScanCode | kKeyEventKeyUp;

}  // namespace

KeyEmulator::KeyEmulator(InputInjector& injector) : injector_(injector) {}

void KeyEmulator::prepare(const WalkState& state) {
  const std::int32_t codes[kDirectionCount] = {state.moveFrontKeyCode, state.moveBackKeyCode,
                                               state.moveLeftKeyCode, state.moveRightKeyCode};
  for (int d = 0; d < kDirectionCount; ++d) {
    keys_[d].virtualKey = static_cast<std::uint16_t>(codes[d] & 0xFFFF);
    keys_[d].scanCode = injector_.scanCodeOf(keys_[d].virtualKey);
    keyDown_[d] = false;
  }
  mouseButtonHeld_ = false;
  repeatingKey_.reset();
  lastMoveMode_ = state.moveMode;
}

void KeyEmulator::step(const WalkState& state, bool inputLive, std::int64_t nowMs) {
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
  if (state.walking <= 0) {
    releaseHeld();
    return;
  }
  if (state.moveMode == kMoveModeTurn) {
    stepTurnMode(state);
  } else {
    stepSideStepMode(state);
  }
  followRepeat();
}

void KeyEmulator::releaseAll() {
  releaseHeld();
  injector_.flush();
}

// On a boundary (or with a NaN heading) the turn mode walks straight ahead.
void KeyEmulator::stepTurnMode(const WalkState& state) {
  const HeadingZone zone = headingZone(state);
  if (zone == HeadingZone::kBackward) {
    release(kFront);
    release(kLeft);
    release(kRight);
    // The button goes down once; the turn moves while it is held.
    pressMouseButton();
    turn(state.headingAngle, state.rotationSpeed);
    return;
  }
  // The heading has left the backward zone: the drag ends before anything else.
  releaseMouseButton();
  if (zone == HeadingZone::kLeft) {
    press(kFront);
    press(kLeft);
  } else if (zone == HeadingZone::kRight) {
    press(kFront);
    press(kRight);
  } else {
    press(kFront);
    release(kLeft);
    release(kRight);
  }
}

// On a boundary (or with a NaN heading) the side-step mode sends nothing.
void KeyEmulator::stepSideStepMode(const WalkState& state) {
  switch (headingZone(state)) {
    case HeadingZone::kBackward:
      press(kBack);
      break;
    case HeadingZone::kLeft:
      release(kFront);
      press(kLeft);
      break;
    case HeadingZone::kRight:
      release(kFront);
      press(kRight);
      break;
    case HeadingZone::kAhead:
      press(kFront);
      break;
    case HeadingZone::kOnBoundary:
      break;
  }
}

// Relative move in pixels: 0.001 * heading * |heading| * rotationSpeed, in
// double precision, truncated toward zero; +-32 at most for a heading within
// +-180 degrees and a speed within 0 to 1. A turn that is not a number in the
// pixel range (a not-a-number speed from a hand-edited settings file) moves
// nothing: the move event still goes out, with no motion.
void KeyEmulator::turn(float heading, float rotationSpeed) {
  const double a = heading;
  const double amount =
      std::trunc(a > 0 ? a * 0.001 * a * rotationSpeed : a * -0.001 * a * rotationSpeed);
  const bool inRange = amount >= std::numeric_limits<std::int32_t>::min() &&
                       amount <= std::numeric_limits<std::int32_t>::max();
  injector_.sendMouse(
      {.dx = inRange ? static_cast<std::int32_t>(amount) : 0, .dy = 0, .flags = kMouseEventMove});
}

// A key already down goes down again only as its repeat, when that is due.
void KeyEmulator::press(Direction direction) {
  lastAsked_ = direction;
  if (keyDown_[direction]) {
    if (repeatingKey_ != direction || !repeat_ || nowMs_ < nextRepeatMs_) {
      return;
    }
    // A late pass sends one repeat, never a burst: the next one keeps the
    // rate if it can, else comes a whole interval after this one.
    nextRepeatMs_ += repeat_->intervalMs;
    if (nextRepeatMs_ <= nowMs_) {
      nextRepeatMs_ = nowMs_ + repeat_->intervalMs;
    }
  }
  keys_[direction].flags = kPressFlags;
  injector_.sendKey(keys_[direction]);
  keyDown_[direction] = true;
}

// Only a key this program holds goes up: a release of any other would let go
// of a key the user holds on the real keyboard.
void KeyEmulator::release(Direction direction) {
  if (!keyDown_[direction]) {
    return;
  }
  keys_[direction].flags = kReleaseFlags;
  injector_.sendKey(keys_[direction]);
  keyDown_[direction] = false;
  if (repeatingKey_ == direction) {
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
  for (Direction direction : {kFront, kLeft, kBack, kRight}) {
    release(direction);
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
