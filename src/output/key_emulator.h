#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "platform/input_injector.h"

struct WalkState;

// Drives ordinary programs from the walking state in desktop mode: while the
// user walks it holds a forward, backward, left or right key by heading zone,
// and in the forward-and-turn mode it turns by a mouse drag when the heading
// points backward. Main thread only.
//
// Keys behave as on a keyboard: a key goes down once when walking asks for
// it and up once when it no longer does; only keys it holds are released.
// Where the system does not repeat held synthetic keys itself, the key the
// pass asks for last repeats at the user's keyboard delay and rate, as the
// key pressed last does on a keyboard. The drag holds the left button from
// the first backward pass to the end of the backward zone.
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
  // One processing pass at `nowMs` (milliseconds on a clock that never goes
  // back): sends the events for the current heading and walking flag, and
  // the repeat of a held key when it is due. While `inputLive` is false
  // (FrameWatch) the walking flag is stale: everything held is let go and
  // nothing else is sent.
  void step(const WalkState& state, bool inputLive, std::int64_t nowMs);
  // Shutdown, or before something that waits for the user: releases every
  // key still down and the mouse button if held, and hands that over at once.
  void releaseAll();

 private:
  enum Direction { kFront, kBack, kLeft, kRight, kDirectionCount };

  void press(Direction direction);
  void release(Direction direction);
  void releaseHeld();
  void releaseMouseButton();
  void pressMouseButton();
  void followRepeat();
  void turn(float heading, float rotationSpeed);
  void stepTurnMode(const WalkState& state);
  void stepSideStepMode(const WalkState& state);

  InputInjector& injector_;
  std::array<KeyInput, kDirectionCount> keys_{};
  std::array<bool, kDirectionCount> keyDown_{};
  bool mouseButtonHeld_ = false;
  // The time of the pass being stepped, on the caller's clock.
  std::int64_t nowMs_ = 0;
  // The key the pass asked for last, if any.
  std::optional<Direction> lastAsked_;
  // The held key that repeats, the settings it repeats with and when it next does.
  std::optional<Direction> repeatingKey_;
  std::optional<KeyRepeat> repeat_;
  std::int64_t nextRepeatMs_ = 0;
  std::int32_t lastMoveMode_ = 0;
};
