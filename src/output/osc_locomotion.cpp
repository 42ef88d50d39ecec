#include "output/osc_locomotion.h"

namespace {

// While anything moves, all three values are sent again this often, which also
// mends a lost change.
constexpr std::int64_t kRefreshMs = 500;

std::array<float, 3> axisValues(const MovementAxes& axes) {
  return {axes.forward, axes.sideways, axes.turn};
}

}  // namespace

OscLocomotion::OscLocomotion(OscSender& sender) : sender_(sender) {}

void OscLocomotion::send(const MovementAxes& axes, std::int64_t nowMs) {
  if (axes == MovementAxes{}) {
    if (sentKnown_ && sent_ == axes) {
      return;
    }
    for (int i = 0; i < kOscStopRepeats; ++i) {
      sendAll(axes);
    }
    refreshedAtMs_ = nowMs;
    return;
  }
  if (!sentKnown_ || nowMs - refreshedAtMs_ >= kRefreshMs) {
    sendAll(axes);
    refreshedAtMs_ = nowMs;
    return;
  }
  const std::array<float, 3> values = axisValues(axes);
  const std::array<float, 3> sentValues = axisValues(sent_);
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (values[i] != sentValues[i]) {
      sender_.sendFloat(kOscAxisAddresses[i], values[i]);
    }
  }
  sent_ = axes;
}

void OscLocomotion::stop() {
  send({}, refreshedAtMs_);
}

void OscLocomotion::sendAll(const MovementAxes& axes) {
  const std::array<float, 3> values = axisValues(axes);
  for (std::size_t i = 0; i < values.size(); ++i) {
    sender_.sendFloat(kOscAxisAddresses[i], values[i]);
  }
  sent_ = axes;
  sentKnown_ = true;
}
