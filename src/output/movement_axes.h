#pragma once

struct Intent;
struct WalkState;

// How far walking moves a player on each of three axes, each -1 to 1, as an analog control
// (a VR app's inputs, a gamepad's sticks) takes it.
struct MovementAxes {
  float forward = 0.0f;   // forward +, backward -
  float sideways = 0.0f;  // right +, left -
  float turn = 0.0f;      // turn right +, turn left -

  bool operator==(const MovementAxes&) const = default;
};

// The axes of the walk `intent` asks for, as the keys move: the zone table's signs for the
// movement mode, at the intent's pace. walkSpeedFB, walkSpeedLR and rotationSpeed scale the
// forward/backward, sideways and turning axes; one that is not a finite number counts as 0.
// Standing still, or another moveMode, gives no movement.
MovementAxes movementAxes(const WalkState& state, const Intent& intent);
