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

// The first line after its line ends were converted to CR LF.
constexpr std::string_view kConvertedFirstLine = "veltrad-recording 1\r\n";

// Reads a whole unsigned number ending at `separator` from the front of `text`.
template <typename Number>
bool takeNumber(std::string_view& text, std::string_view separator, Number& value) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  const auto rest = text.substr(static_cast<std::size_t>(end - text.data()));
  if (ec != std::errc{} || !rest.starts_with(separator) || value < 0) {
    return false;
  }
  text = rest.substr(separator.size());
  return true;
}

// Where a block's bytes end in a converted file.
struct ConvertedBlock {
  std::size_t length = 0;   // of the block's bytes in the file
  std::size_t lineEnd = 0;  // of the line end after them
  std::size_t insertedCrs = 0;
};

// A converted file has a CR before every line feed that had none, in the block's bytes too, and
// their count does not say how many: the CRs taken out are those of the first CR LF pairs, as
// few as let a block of `count` bytes end in a line end followed by the next block's time or by
// the end of the file. A block that begins with a line feed (the device's CR LF split between
// two reads) is the usual one with an inserted CR. Nothing when no count fits.
std::optional<ConvertedBlock> findConvertedBlock(std::string_view text, std::size_t count) {
  if (count >= text.size()) {
    return std::nullopt;
  }
  const auto isPairEndingAt = [&](std::size_t index) {
    return index > 0 && text[index - 1] == '\r' && text[index] == '\n';
  };
  // CR LF pairs wholly inside text[0, length).
  std::size_t pairs = 0;
  for (std::size_t index = 1; index < count; ++index) {
    pairs += isPairEndingAt(index) ? 1 : 0;
  }
  for (std::size_t inserted = 0; count + inserted < text.size(); ++inserted) {
    const std::size_t length = count + inserted;
    if (inserted > 0) {
      pairs += isPairEndingAt(length - 1) ? 1 : 0;
    }
    if (pairs < inserted) {
      return std::nullopt;  // each longer try adds at most one pair: none can catch up
    }
    const std::string_view rest = text.substr(length);
    // A line feed right after a CR got no CR of its own.
    const std::size_t lineEnd = rest.starts_with("\r\n")                                    ? 2
                                : rest[0] == '\n' && length > 0 && text[length - 1] == '\r' ? 1
                                                                                            : 0;
    const std::string_view next = rest.substr(lineEnd);
    if (lineEnd > 0 && (next.empty() || (next[0] >= '0' && next[0] <= '9'))) {
      return ConvertedBlock{length, lineEnd, inserted};
    }
  }
  return std::nullopt;
}

// The block's bytes as recorded: `length` bytes of the file without the CRs of its first
// `insertedCrs` CR LF pairs.
std::string withoutInsertedCrs(std::string_view text, std::size_t length, std::size_t insertedCrs) {
  std::string bytes;
  bytes.reserve(length - insertedCrs);
  for (std::size_t index = 0; index < length; ++index) {
    if (insertedCrs > 0 && text[index] == '\r' && index + 1 < length && text[index + 1] == '\n') {
      --insertedCrs;
      continue;
    }
    bytes += text[index];
  }
  return bytes;
}

}  // namespace

std::optional<ParsedRecording> parseRecording(std::string_view text, std::string& error) {
  const std::size_t fileSize = text.size();
  const bool converted = text.starts_with(kConvertedFirstLine);
  if (!converted && !text.starts_with(kRecordingFirstLine)) {
    error = "not a recording of version 1 (its first line is not \"veltrad-recording 1\")";
    return std::nullopt;
  }
  const std::string_view lineEnd = converted ? "\r\n" : "\n";
  text.remove_prefix(converted ? kConvertedFirstLine.size() : kRecordingFirstLine.size());
  ParsedRecording recording;
  while (!text.empty()) {
    const std::size_t blockStart = fileSize - text.size();
    RecordedBlock block;
    std::size_t count = 0;
    bool whole = takeNumber(text, " ", block.microseconds) && takeNumber(text, lineEnd, count);
    if (whole && !converted) {
      // Compared without adding to `count`, which a damaged file may give as the largest number.
      whole = count < text.size() && text[count] == '\n';
      if (whole) {
        block.bytes = text.substr(0, count);
        text.remove_prefix(count + 1);
      }
    } else if (whole) {
      const auto found = findConvertedBlock(text, count);
      whole = found.has_value();
      if (whole) {
        block.bytes = withoutInsertedCrs(text, found->length, found->insertedCrs);
        text.remove_prefix(found->length + found->lineEnd);
      }
    }
    if (!whole) {
      recording.cut = "block " + std::to_string(recording.blocks.size() + 1) + " (from byte " +
                      std::to_string(blockStart) + " of " + std::to_string(fileSize) +
                      ") is damaged or cut off";
      break;
    }
    recording.blocks.push_back(std::move(block));
  }
  return recording;
}
