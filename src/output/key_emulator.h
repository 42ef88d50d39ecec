#pragma once

#include <array>
#include <cstdint>

#include "platform/input_injector.h"

struct WalkState;

// Drives ordinary programs from the walking state in desktop mode: while the
// user walks it holds a forward, backward, left or right key by heading zone,
// and in the forward-and-turn mode it turns by a mouse drag when the heading
// points backward. Main thread only.
//
// Whatever it holds (keys and the left mouse button) is let go when walking
// stops, when the device's input stops being live (its frames stalled, or it
// was lost), when desktop mode is left, when the movement mode changes and at
// shutdown, so no key or button stays down in the target program.
class KeyEmulator {
 public:
  explicit KeyEmulator(InputInjector& injector);

  // Takes the four key codes (their low 16 bits) and their scan codes from
  // `state`, once: later changes of the key codes are not seen.
  void prepare(const WalkState& state);
  // One processing pass: sends the events for the current heading and
  // walking flag. While `inputLive` is false (FrameWatch) the walking flag is
  // stale: everything held is let go and nothing else is sent.
  void step(const WalkState& state, bool inputLive);
  // Shutdown, or before something that waits for the user: releases every
  // key still down and the mouse button if held, and hands that over at once.
  void releaseAll();

 private:
  enum Direction { kFront, kBack, kLeft, kRight, kDirectionCount };

  void press(Direction direction);
  void release(Direction direction);
  void releaseHeld();
  void releaseMouseButton();
  void turn(float heading, float rotationSpeed);
  void stepTurnMode(const WalkState& state);
  void stepSideStepMode(const WalkState& state);

  InputInjector& injector_;
  std::array<KeyInput, kDirectionCount> keys_{};
  std::array<bool, kDirectionCount> keyDown_{};
  bool mouseButtonHeld_ = false;
  std::int32_t lastMoveMode_ = 0;
};
