#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "output/walk_intent.h"
#include "output/zone_table.h"
#include "platform/input_injector.h"

struct WalkState;

// Drives ordinary programs from the walk intent in desktop mode: while the
// user walks it holds a forward, backward, left or right key by heading zone
// (the zone table's row), and in the forward-and-turn mode it turns by a mouse
// drag when the heading points backward. Main thread only.
//
// With the steady model the keys held are exactly the row's, and the turn
// moves the mouse at a rate in pixels per second: heading * |heading| *
// rotationSpeed, the amount one pass of a millisecond moves without rounding,
// whatever the pass rate. With the flag model each pass sends the row's
// events, and the turn moves by the amount of one pass, rounded toward zero.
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
  // back): sends the events `intent` asks for in `model`'s way, and the
  // repeat of a held key when it is due. The modes and the rotation speed come
  // from `state`. While `inputLive` is false (FrameWatch) walking is stale:
  // everything held is let go and nothing else is sent.
  void step(const WalkState& state, const Intent& intent, MovementModel model, bool inputLive,
            std::int64_t nowMs);
  // Shutdown, or before something that waits for the user: releases every
  // key still down and the mouse button if held, and hands that over at once.
  void releaseAll();

 private:
  static constexpr int kKeyCount = 4;

  void stepFlag(const WalkState& state, const ZoneRow& row);
  void stepSteady(const WalkState& state, const Intent& intent, const ZoneRow& row);
  void press(MoveKey key);
  void release(MoveKey key);
  void releaseHeld();
  void releaseMouseButton();
  void pressMouseButton();
  void followRepeat();
  void turnOnePass(float heading, float rotationSpeed);
  void turnAtRate(const Intent& intent, float rotationSpeed);

  InputInjector& injector_;
  std::array<KeyInput, kKeyCount> keys_{};  // by MoveKey
  std::array<bool, kKeyCount> keyDown_{};
  bool mouseButtonHeld_ = false;
  // The time of the pass being stepped, on the caller's clock.
  std::int64_t nowMs_ = 0;
  // The steady turn: pixels not yet moved, and the pass they were counted to.
  double turnCarry_ = 0.0;
  std::int64_t turnedToMs_ = 0;
  // The key the pass asked for last, if any.
  std::optional<MoveKey> lastAsked_;
  // The held key that repeats, the settings it repeats with and when it next does.
  std::optional<MoveKey> repeatingKey_;
  std::optional<KeyRepeat> repeat_;
  std::int64_t nextRepeatMs_ = 0;
  std::int32_t lastMoveMode_ = 0;
};
