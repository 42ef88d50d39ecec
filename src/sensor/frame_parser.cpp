#include "sensor/frame_parser.h"

#include "common/number_text.h"
#include "sensor/sensor_link.h"

void FrameParser::feed(unsigned char byte) {
  switch (byte) {
    case '!':
      fieldIndex_ = 0;
      endToken(true);
      return;
    case '\r':
    case '\n':
    case ',':
      endToken(false);
      return;
    default:
      if (tokenLength_ < kMaxTokenLength) {
        token_[tokenLength_++] = static_cast<char>(byte);
      }
      return;
  }
}

void FrameParser::endToken(bool resync) {
  if (tokenLength_ == 0) {
    return;
  }
  token_[tokenLength_] = '\0';
  const float value = static_cast<float>(parseDecimal(token_.data()));
  if (fieldIndex_ < SensorLink::kFieldCount) {
    link_.rawValue[fieldIndex_].store(value, std::memory_order_relaxed);
  } else {
    link_.frameCounter.store(value, std::memory_order_relaxed);
  }
  ++fieldIndex_;
  if (resync || fieldIndex_ == kFieldsPerFrame) {
    fieldIndex_ = 0;
  }
  tokenLength_ = 0;
}
