#include "common/number_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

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

// Every decimal count the callers use, a few more, and the widest the
// integer path takes.
constexpr int kDecimalCounts[] = {0, 1, 2, 3, 6, 9, 13, 19};

TEST(FormatFixed, MatchesPrintfOnTiesAndRangeEdges) {
  std::vector<double> cases;
  // Exact ties at d decimals are the odd multiples of 2^-(d+1); they round to even.
  for (int d = 0; d <= 19; ++d) {
    for (double whole : {0.0, 1.0, 2.0, 7.0, 1e6, 4503599627370495.0}) {
      for (int odd = 1; odd < 64; odd += 2) {
        cases.push_back(whole + std::ldexp(odd, -(d + 1)));
      }
    }
  }
  // Where the integer path gives way to to_chars: 2^53, 2^63 and 2^64, and
  // products near 2^64.
  for (double edge :
       {0x1p53, 0x1p63, 0x1p64, 0x1p-63, 0x1p-64, 18446744073709.551615, 1844674407370.9551615}) {
    cases.push_back(std::nextafter(edge, 0.0));
    cases.push_back(edge);
    cases.push_back(std::nextafter(edge, HUGE_VAL));
  }
  // Subnormals, the smallest normal, and values that round to zero.
  for (double tiny :
       {std::numeric_limits<double>::denorm_min(), 0x1p-1050, std::numeric_limits<double>::min(),
        4e-7, 5e-7, 5.000001e-7, 0.0000005, 0.049, 0.05, 0.5, 0.51}) {
    cases.push_back(tiny);
  }
  for (double value : cases) {
    for (int decimals : kDecimalCounts) {
      ASSERT_EQ(fixed(value, decimals), printfFixed(value, decimals)) << value;
      ASSERT_EQ(fixed(-value, decimals), printfFixed(-value, decimals)) << -value;
    }
  }
}

TEST(FormatFixed, MatchesPrintfOnRandomFloatsAndDoubles) {
  std::mt19937_64 random(1234);
  std::uniform_int_distribution<std::uint64_t> bits;
  std::uniform_int_distribution<int> exponent(-80, 80);
  for (int i = 0; i < 200000; ++i) {
    const std::uint64_t pattern = bits(random);
    float single;
    const auto singleBits = static_cast<std::uint32_t>(pattern);
    std::memcpy(&single, &singleBits, sizeof single);
    // Any float, and a double of any mantissa whose magnitude the callers meet.
    const double values[] = {single,
                             std::ldexp(1.0 + std::ldexp(pattern >> 12, -52), exponent(random))};
    for (double value : values) {
      for (int decimals : {1, 2, 6}) {
        ASSERT_EQ(fixed(value, decimals), printfFixed(value, decimals)) << value;
      }
    }
    // Any double.
    double anyDouble;
    std::memcpy(&anyDouble, &pattern, sizeof anyDouble);
    ASSERT_EQ(fixed(anyDouble, 6), printfFixed(anyDouble, 6)) << pattern;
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

// The same bits as strtod, not-a-number sign and negative zero included.
void expectSameAsStrtod(const std::string& text) {
  const double expected = std::strtod(text.c_str(), nullptr);
  const double actual = parseDecimal(text.c_str(), text.size());
  std::uint64_t expectedBits = 0;
  std::uint64_t actualBits = 0;
  std::memcpy(&expectedBits, &expected, sizeof expected);
  std::memcpy(&actualBits, &actual, sizeof actual);
  ASSERT_EQ(actualBits, expectedBits) << '"' << text << '"';
}

TEST(ParseDecimal, PlainAndOddShapesMatchStrtod) {
  const char* const cases[] = {
      "0",
      "-0",
      "-",
      ".",
      "-.",
      "1.",
      "-.5",
      "..5",
      "1.2.3",
      "--1",
      "-+1",
      "00012.50",
      "60.1",
      "-0.000000",
      "115.0",
      "4294967295",
      "16777217",
      "0.1000000000000000055511151231257827",
      "9007199254740993",
      "9007199254740992",  // the largest integer read by one division
      "-900719925474099.3",
      "9007199254740993e0",
      "1234567890123456789",    // 19 digits beyond 2^53
      "0000000000000000001.5",  // 20 digits
      "18446744073709551616",   // 2^64: 0 in 64 bits
      "-1844674407370955161.7",
      "0.000000000000000001",  // 19 digits
      "0.0000000000000000001",
      "-0.0",
      "-00",
      "5.",
      "-5.",
      "5..",
      "-5-5",
      "1234567890123456789012345678901234567890",
      "12345678901234567890123456789012345678901",  // one digit longer than the plain limit
      "0.0000000000000000000000000000000000001",
      "1e",
      "1e+",
      "1e-400",
      "1e400",
      "-1e400",
      "0x",
      "0x1p3",
      "infinity",
      "-nan(abc)",
      " 5",
      "5 ",
      "+5",
      "5-",
      "-5-",
      "1,5",
      "\x80"};
  for (const char* text : cases) {
    expectSameAsStrtod(text);
  }
}

// A large random corpus of the device's shape and of everything near it.
TEST(ParseDecimal, RandomTokensMatchStrtod) {
  std::mt19937 random(20261213);
  const std::string alphabet = "0123456789.-+eExXpPinfatyINFATY \t\x01\xff";
  std::uniform_int_distribution<std::size_t> length(0, 48);
  std::uniform_int_distribution<std::size_t> letter(0, alphabet.size() - 1);
  std::uniform_int_distribution<int> digit(0, 9);
  std::uniform_int_distribution<int> shape(0, 4);
  std::uniform_int_distribution<std::uint64_t> bits;
  for (int i = 0; i < 300000; ++i) {
    std::string text;
    switch (shape(random)) {
      case 0: {  // any bytes of the alphabet
        for (std::size_t n = length(random); n > 0; --n) {
          text += alphabet[letter(random)];
        }
        break;
      }
      case 1: {  // the plain shape with many digits and a point anywhere
        if (digit(random) < 5) {
          text += '-';
        }
        const std::size_t digits = 1 + length(random) % 42;
        const std::size_t point = length(random) % (digits + 1);
        for (std::size_t n = 0; n < digits; ++n) {
          text += static_cast<char>('0' + digit(random));
          if (n + 1 == point) {
            text += '.';
          }
        }
        break;
      }
      case 2: {  // a reading as the device prints it
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.*f", digit(random) % 4,
                      (static_cast<double>(bits(random) % 2000000) - 1000000.0) / 1000.0);
        text = buffer;
        break;
      }
      case 3: {  // the short shape at its limits: digits near 2^53 or fewer, up to 24 decimals
        const std::uint64_t nearLimit = (std::uint64_t{1} << 53) - 8 + bits(random) % 16;
        const std::string digits =
            std::to_string(digit(random) < 5 ? nearLimit : bits(random) >> digit(random) * 6);
        const std::size_t decimals = length(random) % 25;
        // At least one digit before the point.
        const std::string padded =
            std::string(decimals + 1 - std::min(digits.size(), decimals + 1), '0') + digits;
        const std::size_t point = padded.size() - decimals;
        std::string number(digit(random) < 5 ? "-" : "");
        number.append(padded, 0, point).append(1, '.').append(padded, point);
        text = std::move(number);
        break;
      }
      default: {  // a random finite double at full precision
        double value = 0.0;
        const std::uint64_t pattern = bits(random);
        std::memcpy(&value, &pattern, sizeof value);
        if (!std::isfinite(value)) {
          continue;
        }
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, digit(random) < 5 ? "%.17g" : "%.25f", value);
        text = buffer;
        break;
      }
    }
    expectSameAsStrtod(text);
  }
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
