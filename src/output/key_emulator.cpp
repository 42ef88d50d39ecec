#include "output/key_emulator.h"

#include <cmath>

#include "locomotion/walk_state.h"

namespace {

// Scan-code events: games that read the keyboard by key position (raw input, DirectInput) see
// them as real key presses.
constexpr std::uint32_t kPressFlags = kKeyEventScanCode;
constexpr std::uint32_t kReleaseFlags = kKeyEventScanCode | kKeyEventKeyUp;

constexpr std::int32_t kDesktopMode = 1;
constexpr std::int32_t kSideStepMode = 0;
constexpr std::int32_t kTurnMode = 1;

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
  lastMoveMode_ = state.moveMode;
}

void KeyEmulator::step(const WalkState& state) {
  // Leaving desktop mode lets go of everything; VR passes then send nothing.
  if (state.appMode != kDesktopMode) {
    releaseHeld();
    lastMoveMode_ = state.moveMode;
    return;
  }
  // Keys held for one movement mode mean nothing in the other.
  if (state.moveMode != lastMoveMode_) {
    releaseHeld();
    lastMoveMode_ = state.moveMode;
  }
  if (state.moveMode != kSideStepMode && state.moveMode != kTurnMode) {
    releaseHeld();
    return;
  }
  if (state.walking <= 0) {
    releaseHeld();
    return;
  }
  if (state.moveMode == kTurnMode) {
    stepTurnMode(state);
  } else {
    stepSideStepMode(state);
  }
}

void KeyEmulator::releaseAll() {
  releaseHeld();
}

// A NaN heading fails every comparison, so it lands in the last branch.
void KeyEmulator::stepTurnMode(const WalkState& state) {
  const float heading = state.headingAngle;  // degrees
  if (heading < state.thresholdL || heading > state.thresholdR) {
    release(kFront);
    release(kLeft);
    release(kRight);
    // A fresh button-down on every backward pass, without a release between.
    injector_.sendMouse({.dx = 0, .dy = 0, .flags = kMouseEventLeftDown});
    mouseButtonHeld_ = true;
    turn(heading, state.rotationSpeed);
    return;
  }
  // The heading has left the backward zone: the drag ends before anything else.
  releaseMouseButton();
  if (heading < state.thresholdFL) {
    press(kFront);
    press(kLeft);
  } else if (heading > state.thresholdFR) {
    press(kFront);
    press(kRight);
  } else {
    press(kFront);
    release(kLeft);
    release(kRight);
  }
}

void KeyEmulator::stepSideStepMode(const WalkState& state) {
  const float heading = state.headingAngle;  // degrees
  if (heading < state.thresholdL || heading > state.thresholdR) {
    press(kBack);
  } else if (heading < state.thresholdFL) {
    release(kFront);
    press(kLeft);
  } else if (heading > state.thresholdFR) {
    release(kFront);
    press(kRight);
  } else if (heading > state.thresholdFL && heading < state.thresholdFR) {
    press(kFront);
  }
}

// Relative move in pixels: 0.001 * heading * |heading| * rotationSpeed, in
// double precision, truncated toward zero; +-32 at most for a heading within
// +-180 degrees and a speed within 0 to 1.
void KeyEmulator::turn(float heading, float rotationSpeed) {
  const double a = heading;
  const double amount = a > 0 ? a * 0.001 * a * rotationSpeed : a * -0.001 * a * rotationSpeed;
  injector_.sendMouse(
      {.dx = static_cast<std::int32_t>(std::trunc(amount)), .dy = 0, .flags = kMouseEventMove});
}

void KeyEmulator::press(Direction direction) {
  keys_[direction].flags = kPressFlags;
  injector_.sendKey(keys_[direction]);
  keyDown_[direction] = true;
}

// Sent whatever the key-down flag says; callers that only want held keys
// check the flag themselves.
void KeyEmulator::release(Direction direction) {
  keys_[direction].flags = kReleaseFlags;
  injector_.sendKey(keys_[direction]);
  keyDown_[direction] = false;
}

// Held keys in the order front, left, back, right, then the mouse button.
void KeyEmulator::releaseHeld() {
  for (Direction direction : {kFront, kLeft, kBack, kRight}) {
    if (keyDown_[direction]) {
      release(direction);
    }
  }
  releaseMouseButton();
}

void KeyEmulator::releaseMouseButton() {
  if (mouseButtonHeld_) {
    injector_.sendMouse({.dx = 0, .dy = 0, .flags = kMouseEventLeftUp});
    mouseButtonHeld_ = false;
  }
}
