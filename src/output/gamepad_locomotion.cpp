#include "output/gamepad_locomotion.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kFullTilt = 32767.0f;

std::int16_t stickValue(float axis) {
  if (axis == 0.0f || !std::isfinite(axis)) {
    return 0;
  }
  const float tilt = kPadWalkingTilt + (1.0f - kPadWalkingTilt) * std::min(std::fabs(axis), 1.0f);
  const float value = std::round(tilt * kFullTilt);
  return static_cast<std::int16_t>(axis > 0.0f ? value : -value);
}

}  // namespace

PadSticks padSticks(const MovementAxes& axes) {
  return {stickValue(axes.sideways), stickValue(-axes.forward), stickValue(axes.turn)};
}

GamepadLocomotion::GamepadLocomotion(Gamepad& pad) : pad_(pad) {}

void GamepadLocomotion::send(const MovementAxes& axes) {
  const PadSticks sticks = padSticks(axes);
  if (sticks != sent_) {
    pad_.moveSticks(sticks);
    sent_ = sticks;
  }
}
