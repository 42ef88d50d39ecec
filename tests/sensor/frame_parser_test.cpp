#include "sensor/frame_parser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <string_view>

#include "sensor/sensor_link.h"

namespace {

struct ParsedLink {
  std::array<float, 8> raw;
  float counter;
};

class FrameParserTest : public ::testing::Test {
 protected:
  void feed(std::string_view bytes) {
    for (char byte : bytes) {
      parser.feed(static_cast<unsigned char>(byte));
    }
  }
  ParsedLink parsed() const {
    ParsedLink result;
    for (int i = 0; i < 8; ++i) {
      result.raw[i] = link.rawValue[i].load();
    }
    result.counter = link.frameCounter.load();
    return result;
  }
  void expectLink(const std::array<float, 8>& raw, float counter) const {
    const ParsedLink now = parsed();
    EXPECT_EQ(now.raw, raw);
    EXPECT_EQ(now.counter, counter);
  }

  SensorLink link;
  FrameParser parser{link};
};

TEST_F(FrameParserTest, StartsWithTheResetValues) {
  expectLink({-1, -1, -1, -1, -1, -1, -1, -1}, 0.0f);
  EXPECT_EQ(parser.fieldIndex(), 0);
}

TEST_F(FrameParserTest, StreamsGiveTheirValues) {
  const struct {
    const char* name;
    std::string stream;
    std::array<float, 8> raw;
    float counter;
    int fieldIndex;
  } cases[] = {
      {"one frame", "!1,2,3,4,5,6,7,8,9\r\n", {1, 2, 3, 4, 5, 6, 7, 8}, 9, 0},
      {"second frame without mark",
       "!1,2,3,4,5,6,7,8,9\r\n11,12,13,14,15,16,17,18,19\r\n",
       {11, 12, 13, 14, 15, 16, 17, 18},
       19,
       0},
      {"short frame keeps the rest", "!10,20,30\r\n", {10, 20, 30, -1, -1, -1, -1, -1}, 0, 3},
      {"mark realigns after a short frame",
       "!10,20,30\r\n!1,2,3,4,5,6,7,8,42\r\n",
       {1, 2, 3, 4, 5, 6, 7, 8},
       42,
       0},
      {"value closed by the mark goes to field 0",
       "!1,2,3,5!",
       {5, 2, 3, -1, -1, -1, -1, -1},
       0,
       0},
      {"empty values are skipped", "1,,2,", {1, 2, -1, -1, -1, -1, -1, -1}, 0, 2},
      {"a tenth value wraps to field 0", "!1,2,3,4,5,6,7,8,9,10,", {10, 2, 3, 4, 5, 6, 7, 8}, 9, 1},
      {"CR or LF alone ends a value", "!1\r2\n3,", {1, 2, 3, -1, -1, -1, -1, -1}, 0, 3},
      {"atof conversions",
       "! 7,7 8,abc,2e1,-4.5,+3,0x10,1.5kg\r\n",
       {7, 7, 0, 20, -4.5f, 3, 16, 1.5f},
       0,
       8},
      {"a NUL byte ends the number inside its token",
       std::string("!4\0", 3) + "7,9\r\n",
       {4, 9, -1, -1, -1, -1, -1, -1},
       0,
       2},
      {"values are rounded to single precision",
       "!0.1,16777217,-0,1e-50\r\n",
       {0.1f, 16777216.0f, -0.0f, 0.0f, -1, -1, -1, -1},
       0,
       4},
  };
  for (const auto& c : cases) {
    for (const bool oneBlock : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (oneBlock ? " in one block" : " byte by byte"));
      SensorLink fresh;
      FrameParser fresh_parser(fresh);
      if (oneBlock) {
        fresh_parser.feed(reinterpret_cast<const unsigned char*>(c.stream.data()), c.stream.size());
      } else {
        for (char byte : c.stream) {
          fresh_parser.feed(static_cast<unsigned char>(byte));
        }
      }
      for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(fresh.rawValue[i].load(), c.raw[i]) << "field " << i;
      }
      EXPECT_EQ(fresh.frameCounter.load(), c.counter);
      EXPECT_EQ(fresh_parser.fieldIndex(), c.fieldIndex);
    }
  }
}

TEST_F(FrameParserTest, StoresEachValueAsSoonAsItsTokenEnds) {
  feed("!1,2,3,4,5,6,7,8,9\r\n!21,22");
  expectLink({21, 2, 3, 4, 5, 6, 7, 8}, 9);
  feed(",");
  expectLink({21, 22, 3, 4, 5, 6, 7, 8}, 9);
}

// The reader wakes the main loop on exactly these bytes.
TEST_F(FrameParserTest, TellsWhichBytesEndedAFrameCounter) {
  const std::string stream = "!1,2,3,4,5,6,7,8,9\r\n10,11,12,13,14,15,16,17,18,19,!5!";
  std::string ends;
  for (std::size_t i = 0; i < stream.size(); ++i) {
    if (parser.feed(static_cast<unsigned char>(stream[i]))) {
      ends += std::to_string(i) + " ";
    }
  }
  // The CR after 9, and the comma after 18 (the counter of a frame without its mark); the
  // LF stores nothing, and the value closed by "!" goes to field 0.
  EXPECT_EQ(ends, "18 46 ");

  // A block tells whether any of its bytes did.
  const auto block = [this](std::string_view bytes) {
    return parser.feed(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  };
  EXPECT_FALSE(block("!1,2,3,4,5,6,7,8,"));
  EXPECT_TRUE(block("42\r\n!1,"));
  EXPECT_EQ(parsed().counter, 42.0f);
}

TEST_F(FrameParserTest, OverlongTokenKeepsItsStart) {
  std::string stream = "!5";
  stream.append(FrameParser::kMaxTokenLength, '9');  // far beyond the buffer
  stream += ",6\r\n";
  feed(stream);
  // The kept start is "5" followed by 32265 nines: far beyond float range.
  EXPECT_EQ(parsed().raw[0], std::numeric_limits<float>::infinity());
  EXPECT_EQ(parsed().raw[1], 6.0f);

  std::string spaced = "!3";
  spaced.append(FrameParser::kMaxTokenLength, ' ');
  spaced += "4,7\r\n";  // the "4" lies past the buffer and is dropped
  feed(spaced);
  EXPECT_EQ(parsed().raw[0], 3.0f);
  EXPECT_EQ(parsed().raw[1], 7.0f);
}

TEST_F(FrameParserTest, SurvivesArbitraryBytes) {
  std::string garbage;
  for (int i = 0; i < 4096; ++i) {
    garbage += static_cast<char>((i * 131 + 7) % 256);
  }
  feed(garbage);
  feed("!1,2,3,4,5,6,7,8,9\r\n");
  expectLink({1, 2, 3, 4, 5, 6, 7, 8}, 9);
}

// The tokenizer the parser must behave as, written the plain way: a byte at a
// time, each token read by strtod.
class ReferenceParser {
 public:
  explicit ReferenceParser(SensorLink& link) : link_(link) {}

  bool feed(unsigned char byte) {
    if (byte != '!' && byte != ',' && byte != '\r' && byte != '\n') {
      if (token_.size() < FrameParser::kMaxTokenLength) {
        token_ += static_cast<char>(byte);
      }
      return false;
    }
    if (byte == '!') {
      fieldIndex_ = 0;
    }
    if (token_.empty()) {
      return false;
    }
    const auto value = static_cast<float>(std::strtod(token_.c_str(), nullptr));
    token_.clear();
    const bool counter = fieldIndex_ == 8;
    (counter ? link_.frameCounter : link_.rawValue[fieldIndex_]).store(value);
    fieldIndex_ = byte == '!' || fieldIndex_ == 8 ? 0 : fieldIndex_ + 1;
    return counter;
  }

  int fieldIndex() const { return fieldIndex_; }

 private:
  SensorLink& link_;
  std::string token_;
  int fieldIndex_ = 0;
};

// The stored bits, so that -0.0 and not-a-numbers compare exactly.
std::array<std::uint32_t, 9> linkBits(const SensorLink& link) {
  std::array<std::uint32_t, 9> bits;
  for (int i = 0; i < 8; ++i) {
    const float value = link.rawValue[i].load();
    std::memcpy(&bits[i], &value, sizeof value);
  }
  const float counter = link.frameCounter.load();
  std::memcpy(&bits[8], &counter, sizeof counter);
  return bits;
}

// Device-like and odd tokens, overlong ones included, fed in blocks of random
// sizes: after every block the link, the field index and the answer "a frame
// counter ended" are those of the reference fed byte by byte.
TEST(FrameParser, BlocksOfAnySplitGiveTheSameValuesAsTheReference) {
  std::mt19937 random(20261213);
  const std::string common = "0123456789.-!,\r\n";
  const std::string rare = std::string(" +eExXinfa\t", 11) + '\0' + "\xff";
  std::uniform_int_distribution<int> percent(0, 99);
  std::uniform_int_distribution<std::size_t> blockSize(1, 40);
  for (int run = 0; run < 300; ++run) {
    std::string stream;
    while (stream.size() < 4000) {
      const int pick = percent(random);
      if (pick < 85) {
        stream += common[random() % common.size()];
      } else if (pick < 98) {
        stream += rare[random() % rare.size()];
      } else if (pick < 99) {
        char reading[32];
        std::snprintf(reading, sizeof reading, "!%.1f,", (percent(random) - 50) * 1.7);
        stream += reading;
      } else if (run % 3 == 0) {  // an overlong token cut near its end
        stream.append(FrameParser::kMaxTokenLength - 3 + random() % 6, random() % 2 ? '7' : ' ');
        stream += "45,";
      }
    }
    SensorLink link;
    FrameParser parser(link);
    SensorLink referenceLink;
    ReferenceParser reference(referenceLink);
    const auto* bytes = reinterpret_cast<const unsigned char*>(stream.data());
    for (std::size_t at = 0; at < stream.size();) {
      const std::size_t size =
          std::min(stream.size() - at, percent(random) < 5 ? 5000 : blockSize(random));
      bool referenceEnded = false;
      for (std::size_t i = at; i < at + size; ++i) {
        referenceEnded = reference.feed(bytes[i]) || referenceEnded;
      }
      ASSERT_EQ(parser.feed(bytes + at, size), referenceEnded) << "run " << run << " at " << at;
      ASSERT_EQ(linkBits(link), linkBits(referenceLink)) << "run " << run << " at " << at;
      ASSERT_EQ(parser.fieldIndex(), reference.fieldIndex()) << "run " << run << " at " << at;
      at += size;
    }
  }
}

}  // namespace
