#pragma once

#include <array>
#include <cstddef>

class ShortDecimal;
struct SensorLink;

// Turns the device's byte stream into numbers and stores each number into the
// link the moment its token ends; a stream has the same effect however it is
// split into blocks. Frames look like
// "!r0,r1,r2,r3,r4,r5,r6,r7,counter\r\n"; the parser is a tokenizer with a
// field index, so any byte sequence has a defined effect:
//  - "!" ends the token and forces the next stored value into field 0;
//  - ",", CR and LF end the token; an empty token stores nothing;
//  - every other byte is part of the token, converted as atof would.
// Nothing is allocated: the token buffer is fixed.
class FrameParser {
 public:
  static constexpr int kFieldsPerFrame = 9;
  // Bytes a token can hold; longer runs keep their start and drop the rest.
  static constexpr std::size_t kMaxTokenLength = 32266;

  explicit FrameParser(SensorLink& link) : link_(link) {}

  // True when the byte ended a frame counter (field 8): a frame is complete.
  bool feed(unsigned char byte);
  // Feeds `count` bytes as if one after the other; true when any of them
  // ended a frame counter.
  bool feed(const unsigned char* bytes, std::size_t count);

  int fieldIndex() const { return fieldIndex_; }

 private:
  // Adds bytes to the token kept across blocks, as far as it has room.
  void keep(const unsigned char* bytes, std::size_t count);
  // Stores the token made of the kept bytes and `tail`, if any; true when it
  // was a frame counter. `tailNumber` has read the tail.
  bool endToken(const unsigned char* tail, std::size_t tailLength, const ShortDecimal& tailNumber,
                bool resync);

  SensorLink& link_;
  std::array<char, kMaxTokenLength + 1> token_{};
  std::size_t tokenLength_ = 0;
  int fieldIndex_ = 0;
};
