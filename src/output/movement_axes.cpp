#include "output/movement_axes.h"

#include <cmath>

#include "locomotion/walk_state.h"
#include "output/walk_intent.h"
#include "output/zone_table.h"

namespace {

// The settings file lets "nan" through its 0-to-1 clamp; such a speed moves nothing, so an
// output is never given a value that is not a number.
float finiteSpeed(float speed) {
  return std::isfinite(speed) ? speed : 0.0f;
}

// `sign` (-1, 0 or 1) times `amount`, never a negative zero.
float axis(int sign, float amount) {
  const float value = static_cast<float>(sign) * amount;
  return value == 0.0f ? 0.0f : value;
}

}  // namespace

MovementAxes movementAxes(const WalkState& state, const Intent& intent) {
  // Also keeps negative zeros away from the outputs.
  if (!intent.moving || !(intent.pace > 0.0f)) {
    return {};
  }
  const ZoneRow& row = zoneRow(state.moveMode, intent.zone);
  const float pace = intent.pace;
  const int turnSign = row.turns ? (intent.turnRight ? 1 : -1) : 0;
  return {axis(row.forward, pace * finiteSpeed(state.walkSpeedFB)),
          axis(row.sideways, pace * finiteSpeed(state.walkSpeedLR)),
          axis(turnSign, pace * finiteSpeed(state.rotationSpeed))};
}
