#include "recording/recording_format.h"

#include <charconv>

void appendRecordedBlock(std::string& out, std::int64_t microseconds,
                         std::span<const unsigned char> bytes) {
  out += std::to_string(microseconds);
  out += ' ';
  out += std::to_string(bytes.size());
  out += '\n';
  out.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  out += '\n';
}

namespace {

// Reads a whole unsigned number ending at `separator` from the front of `text`.
template <typename Number>
bool takeNumber(std::string_view& text, char separator, Number& value) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end == text.data() + text.size() || *end != separator || value < 0) {
    return false;
  }
  text.remove_prefix(static_cast<std::size_t>(end - text.data()) + 1);
  return true;
}

}  // namespace

std::optional<std::vector<RecordedBlock>> parseRecording(std::string_view text,
                                                         std::string& error) {
  if (!text.starts_with(kRecordingFirstLine)) {
    error = "not a recording of version 1 (its first line is not \"veltrad-recording 1\")";
    return std::nullopt;
  }
  text.remove_prefix(kRecordingFirstLine.size());
  std::vector<RecordedBlock> blocks;
  while (!text.empty()) {
    RecordedBlock block;
    std::size_t count = 0;
    if (!takeNumber(text, ' ', block.microseconds) || !takeNumber(text, '\n', count) ||
        text.size() < count + 1 || text[count] != '\n') {
      error = "block " + std::to_string(blocks.size() + 1) + " is damaged or cut off";
      return std::nullopt;
    }
    block.bytes = text.substr(0, count);
    text.remove_prefix(count + 1);
    blocks.push_back(std::move(block));
  }
  return blocks;
}
