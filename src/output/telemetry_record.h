#pragma once

#include <array>
#include <cstddef>
#include <optional>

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
