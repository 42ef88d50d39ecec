#include "sensor/frame_parser.h"

#include "common/number_text.h"
#include "sensor/sensor_link.h"

bool FrameParser::feed(unsigned char byte) {
  switch (byte) {
    case '!':
      fieldIndex_ = 0;
      return endToken(true);
    case '\r':
    case '\n':
    case ',':
      return endToken(false);
    default:
      if (tokenLength_ < kMaxTokenLength) {
        token_[tokenLength_++] = static_cast<char>(byte);
      }
      return false;
  }
}

bool FrameParser::feed(const unsigned char* bytes, std::size_t count) {
  bool frameEnded = false;
  for (std::size_t i = 0; i < count; ++i) {
    frameEnded = feed(bytes[i]) || frameEnded;
  }
  return frameEnded;
}

bool FrameParser::endToken(bool resync) {
  if (tokenLength_ == 0) {
    return false;
  }
  token_[tokenLength_] = '\0';
  const float value = static_cast<float>(parseDecimal(token_.data(), tokenLength_));
  const bool counter = fieldIndex_ == SensorLink::kFieldCount;
  if (counter) {
    link_.frameCounter.store(value, std::memory_order_relaxed);
  } else {
    link_.rawValue[fieldIndex_].store(value, std::memory_order_relaxed);
  }
  ++fieldIndex_;
  if (resync || fieldIndex_ == kFieldsPerFrame) {
    fieldIndex_ = 0;
  }
  tokenLength_ = 0;
  return counter;
}
