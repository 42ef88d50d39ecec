#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// A recording of the device's byte stream: the first line names the format and its version,
// then each block the serial reader read follows as a line "<microseconds> <count>" (time since
// the recording started, number of bytes), the block's bytes as they came, and a line feed.
//
//   veltrad-recording 1
//   0 33
//   !0.1,0.2,0.3,0.4,0.5,0.6,0.7,0.8,1
//   40012 33
//   ...
inline constexpr std::string_view kRecordingFirstLine = "veltrad-recording 1\n";

struct RecordedBlock {
  std::int64_t microseconds = 0;  // since the recording started
  std::string bytes;
};

// Appends one block in the format above.
void appendRecordedBlock(std::string& out, std::int64_t microseconds,
                         std::span<const unsigned char> bytes);

// The blocks of a whole recording, in file order; nothing, with the reason in `error`, when
// `text` is not a recording of this version or is cut off.
std::optional<std::vector<RecordedBlock>> parseRecording(std::string_view text, std::string& error);
