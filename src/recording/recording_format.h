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

struct ParsedRecording {
  std::vector<RecordedBlock> blocks;  // in file order
  // Where the readable part ends when it ends before the file does (the recorder stopped by a
  // full disk or a crash, or the file damaged): which block and from which byte of the file;
  // empty for a whole recording.
  std::string cut;
};

// The whole blocks of a recording, up to the first cut or damaged one. A file whose line ends
// were converted to CR LF (by an editor or a file transfer) reads as it was written. Nothing,
// with the reason in `error`, when `text` is not a recording of this version.
std::optional<ParsedRecording> parseRecording(std::string_view text, std::string& error);
