#include "output/telemetry_record.h"

#include <algorithm>
#include <cstddef>
#include <tuple>

#include "common/number_text.h"
#include "locomotion/walk_state.h"

namespace {

constexpr int kRatioCount = WalkState::kSensorCount;
constexpr std::size_t kFieldCount = kRatioCount + 10;

constexpr std::array<std::string_view, kFieldCount> kFieldNames = {
    "load0/loadMax0", "load1/loadMax1", "load2/loadMax2", "load3/loadMax3", "load4/loadMax4",
    "load5/loadMax5", "load6/loadMax6", "load7/loadMax7", "walkFThreshold", "headingX",
    "headingY",       "headingAngle",   "thresholdFL",    "thresholdFR",    "thresholdL",
    "thresholdR",     "walkSpeedFB",    "walkSpeedLR"};

// The record's fields in their order, as the values the text is made of.
std::array<double, kFieldCount> recordFields(const WalkState& state) {
  std::array<double, kFieldCount> fields;
  for (int k = 0; k < kRatioCount; ++k) {
    // The ratio is taken in single precision, then widened.
    fields[k] = state.load[k] / state.loadMax[k];
  }
  const float tail[] = {state.walkFThreshold, state.headingX,    state.headingY,
                        state.headingAngle,   state.thresholdFL, state.thresholdFR,
                        state.thresholdL,     state.thresholdR,  state.walkSpeedFB,
                        state.walkSpeedLR};
  std::copy(std::begin(tail), std::end(tail), fields.begin() + kRatioCount);
  return fields;
}

}  // namespace

std::optional<std::size_t> buildTelemetryRecord(const WalkState& state,
                                                TelemetryDatagram& datagram) {
  const std::array<double, kFieldCount> fields = recordFields(state);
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

std::vector<TelemetryField> fieldsOverflowingTheRecord(const WalkState& state) {
  TelemetryDatagram datagram;
  if (buildTelemetryRecord(state, datagram)) {
    return {};
  }
  // Each field's fair share of the text, besides its comma or line end.
  constexpr std::size_t kFairShare = (std::tuple_size_v<TelemetryDatagram> - 1) / kFieldCount - 1;
  const std::array<double, kFieldCount> fields = recordFields(state);
  // A record whose fields all keep to their share fits, so some field here is longer.
  std::vector<TelemetryField> overflowing;
  for (std::size_t i = 0; i < kFieldCount; ++i) {
    char text[kMaxFixedTextLength];
    if (formatFixed(fields[i], 6, text, text + sizeof text) - text >
        static_cast<std::ptrdiff_t>(kFairShare)) {
      overflowing.push_back({kFieldNames[i], fields[i]});
    }
  }
  return overflowing;
}
