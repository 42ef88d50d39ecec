#include "output/telemetry_record.h"

#include <algorithm>

#include "common/number_text.h"
#include "locomotion/walk_state.h"

std::optional<std::size_t> buildTelemetryRecord(const WalkState& state,
                                                TelemetryDatagram& datagram) {
  constexpr int kRatioCount = WalkState::kSensorCount;
  std::array<double, kRatioCount + 10> fields;
  for (int k = 0; k < kRatioCount; ++k) {
    // The ratio is taken in single precision, then widened.
    fields[k] = state.load[k] / state.loadMax[k];
  }
  const float tail[] = {state.walkFThreshold, state.headingX,    state.headingY,
                        state.headingAngle,   state.thresholdFL, state.thresholdFR,
                        state.thresholdL,     state.thresholdR,  state.walkSpeedFB,
                        state.walkSpeedLR};
  std::copy(std::begin(tail), std::end(tail), fields.begin() + kRatioCount);

  char* cursor = datagram.data();
  char* const textEnd = datagram.data() + datagram.size() - 1;  // room for the NUL
  for (std::size_t i = 0; i < fields.size(); ++i) {
    cursor = formatFixed(fields[i], 6, cursor, textEnd);
    if (cursor == nullptr || cursor == textEnd) {
      return std::nullopt;
    }
    *cursor++ = i + 1 < fields.size() ? ',' : '\n';
  }
  const auto length = static_cast<std::size_t>(cursor - datagram.data());
  std::fill(cursor, datagram.data() + datagram.size(), '\0');
  return length;
}
