#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

struct WalkState;

// One telemetry datagram: the record text, a NUL, then zero filler. Always
// sent whole, 256 bytes, whatever the text's length.
using TelemetryDatagram = std::array<char, 256>;

// Writes the 18-field record text for `state` into `datagram`: the eight load
// ratios (load / loadMax), walkFThreshold, headingX, headingY, headingAngle,
// thresholdFL, thresholdFR, thresholdL, thresholdR, walkSpeedFB, walkSpeedLR,
// each as "%f", comma-separated, ended by LF. Returns the text's length
// (without the NUL), or nothing when the text would not fit in 255 bytes;
// such a record must not be sent, since a receiver cannot tell it truncated.
std::optional<std::size_t> buildTelemetryRecord(const WalkState& state,
                                                TelemetryDatagram& datagram);

// A field of the record by the name the user knows it by, with its value.
struct TelemetryField {
  std::string_view name;
  double value;
};

// The fields whose texts keep the record of `state` from fitting: those longer than their even
// share of the room. Empty when the record fits.
std::vector<TelemetryField> fieldsOverflowingTheRecord(const WalkState& state);
