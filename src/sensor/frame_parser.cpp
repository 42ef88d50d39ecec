#include "sensor/frame_parser.h"

#include <algorithm>
#include <optional>

#include "common/number_text.h"
#include "sensor/sensor_link.h"

namespace {

bool endsToken(unsigned char byte) {
  return byte == '!' || byte == ',' || byte == '\r' || byte == '\n';
}

}  // namespace

bool FrameParser::feed(unsigned char byte) {
  return feed(&byte, 1);
}

bool FrameParser::feed(const unsigned char* bytes, std::size_t count) {
  const unsigned char* const end = bytes + count;
  bool frameEnded = false;
  for (const unsigned char* cursor = bytes;; ++cursor) {
    const unsigned char* const tokenStart = cursor;
    ShortDecimal number;
    for (; cursor != end && !endsToken(*cursor); ++cursor) {
      number.add(static_cast<char>(*cursor));
    }
    const auto length = static_cast<std::size_t>(cursor - tokenStart);
    if (cursor == end) {
      keep(tokenStart, length);
      return frameEnded;
    }
    const bool resync = *cursor == '!';
    if (resync) {
      fieldIndex_ = 0;
    }
    frameEnded = endToken(tokenStart, length, number, resync) || frameEnded;
  }
}

void FrameParser::keep(const unsigned char* bytes, std::size_t count) {
  const std::size_t kept = std::min(count, kMaxTokenLength - tokenLength_);
  std::copy(bytes, bytes + kept, token_.begin() + tokenLength_);
  tokenLength_ += kept;
}

bool FrameParser::endToken(const unsigned char* tail, std::size_t tailLength,
                           const ShortDecimal& tailNumber, bool resync) {
  // A token that lies whole in the block and has the device's shape is
  // converted as it was scanned; any other is gathered in token_ to be read
  // with its NUL.
  std::optional<double> value;
  if (tokenLength_ == 0) {
    value = tailNumber.value();
  }
  if (!value) {
    keep(tail, tailLength);
    if (tokenLength_ == 0) {
      return false;
    }
    token_[tokenLength_] = '\0';
    value = parseDecimal(token_.data(), tokenLength_);
    tokenLength_ = 0;
  }
  const bool counter = fieldIndex_ == SensorLink::kFieldCount;
  if (counter) {
    link_.frameCounter.store(static_cast<float>(*value), std::memory_order_relaxed);
  } else {
    link_.rawValue[fieldIndex_].store(static_cast<float>(*value), std::memory_order_relaxed);
  }
  ++fieldIndex_;
  if (resync || fieldIndex_ == kFieldsPerFrame) {
    fieldIndex_ = 0;
  }
  return counter;
}
