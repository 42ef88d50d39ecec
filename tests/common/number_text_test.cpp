#include "common/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace {

std::string fixed(double value, int decimals) {
  char text[kMaxFixedTextLength];
  char* end = formatFixed(value, decimals, text, text + sizeof text);
  return end ? std::string(text, end) : std::string("<overflow>");
}

// The C library's "%.*f". For a not-a-number, C libraries disagree ("-nan", "nan", "-nan(ind)"),
// so the reference there is the sign and the word, the same on every system.
std::string printfFixed(double value, int decimals) {
  if (std::isnan(value)) {
    return std::signbit(value) ? "-nan" : "nan";
  }
  char text[400];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

TEST(FormatFixed, MatchesPrintfOnSpecialAndTieValues) {
  const double cases[] = {0.0,
                          -0.0,
                          0.25,
                          -120.0,
                          0.125,  // exact tie at two decimals: rounds to even
                          0.375,
                          2.5e-7,
                          0.0000005,
                          1e30,
                          -1e30,
                          std::numeric_limits<double>::max(),
                          std::numeric_limits<double>::denorm_min(),
                          std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity(),
                          std::numeric_limits<double>::quiet_NaN(),
                          -std::numeric_limits<double>::quiet_NaN(),
                          static_cast<double>(0.1f),
                          static_cast<double>(0.045f)};
  for (double value : cases) {
    for (int decimals : {2, 6}) {
      EXPECT_EQ(fixed(value, decimals), printfFixed(value, decimals)) << value;
    }
  }
}

TEST(FormatFixed, MatchesPrintfOnRandomFloats) {
  std::mt19937 random(1234);
  std::uniform_int_distribution<std::uint32_t> bits;
  for (int i = 0; i < 20000; ++i) {
    float value;
    const std::uint32_t pattern = bits(random);
    std::memcpy(&value, &pattern, sizeof value);
    ASSERT_EQ(fixed(value, 6), printfFixed(value, 6)) << pattern;
    ASSERT_EQ(fixed(value, 2), printfFixed(value, 2)) << pattern;
  }
}

TEST(FormatFixed, ReportsTextThatDoesNotFit) {
  char text[8];
  EXPECT_EQ(formatFixed(12.5, 6, text, text + sizeof text), nullptr);
  EXPECT_NE(formatFixed(1.5, 6, text, text + sizeof text), nullptr);
}

TEST(ParseDecimal, ReadsLikeAtof) {
  const struct {
    const char* text;
    double value;
  } cases[] = {{" 7", 7.0},    {"7 8", 7.0},       {"abc", 0.0},   {"2e1", 20.0},
               {"-3.5", -3.5}, {"+4", 4.0},        {"0x10", 16.0}, {"1.5kg", 1.5},
               {"", 0.0},      {"\t-0.25", -0.25}, {".5", 0.5},    {"1e400", HUGE_VAL}};
  for (const auto& c : cases) {
    EXPECT_EQ(parseDecimal(c.text), c.value) << c.text;
  }
  EXPECT_TRUE(std::isnan(parseDecimal("nan")));
  EXPECT_TRUE(std::isinf(parseDecimal("-INF")));
}

TEST(ParseInteger, ReadsLikeAtoiAndSaturates) {
  const struct {
    const char* text;
    std::int32_t value;
  } cases[] = {{"7abc", 7},
               {"  -12", -12},
               {"+5", 5},
               {"", 0},
               {"x1", 0},
               {"3.9", 3},
               {"- 4", 0},
               {"2147483647", 2147483647},
               {"99999999999999999999", 2147483647},
               {"-2147483648", std::numeric_limits<std::int32_t>::min()},
               {"-99999999999", std::numeric_limits<std::int32_t>::min()}};
  for (const auto& c : cases) {
    EXPECT_EQ(parseInteger(c.text), c.value) << c.text;
  }
}

}  // namespace
