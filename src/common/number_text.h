#pragma once

#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <optional>

// Number <-> text conversions shared by the device stream, the telemetry
// record, the settings file and the panel. They never depend on the user's
// locale: the decimal point is always ".".

// Longest text formatFixed can produce for a finite double with up to six
// decimals: sign, 309 integer digits, point, six decimals.
inline constexpr std::size_t kMaxFixedTextLength = 1 + 309 + 1 + 6;

// Writes `value` as C's "%.<decimals>f" would ("inf", "-nan" and so on
// included) into [out, end) and returns the position after the last
// character written, or nullptr when the text does not fit. No NUL is added.
char* formatFixed(double value, int decimals, char* out, char* end);

// Reads a decimal number the way C's atof does in the "C" locale: leading
// white space, optional sign, digits with "." as decimal point, optional
// exponent, hexadecimal, infinity and not-a-number words; stops at the first
// byte that does not fit; 0.0 when nothing converts. `text` is NUL-terminated.
double parseDecimal(const char* text);
// The same for a text whose NUL is at text[length]; faster for the plain
// "-12.5" shape that the device sends.
double parseDecimal(const char* text, std::size_t length);

// Reads the device's common number shape, an optional minus and at most 19
// digits with at most one point, a byte at a time, so that a tokenizer can
// convert while it looks for the token's end. Its value is exact, the one
// parseDecimal gives for the same text; nothing for other texts and for the
// few of this shape whose exact conversion takes more than one division.
class ShortDecimal {
 public:
  void add(char byte) {
    const auto digit = static_cast<unsigned>(static_cast<unsigned char>(byte) - '0');
    if (digit < 10) {
      digits_ = digits_ * 10 + digit;  // wraps only beyond 19 digits, never read then
      ++digitCount_;
      decimals_ += points_;
    } else if (byte == '.') {
      ++points_;
    } else if (byte == '-' && length_ == 0) {
      negative_ = true;
    } else {
      otherBytes_ = true;
    }
    ++length_;
  }
  // When the digits as an integer are at most 2^53, both they and
  // 10^decimals (at most 10^19) are exact doubles, so one division rounds
  // correctly and gives strtod's value, sign of zero included.
  std::optional<double> value() const {
    static_assert(FLT_EVAL_METHOD == 0, "the division must round once, to double");
    if (otherBytes_ || points_ > 1 || digitCount_ == 0 || digitCount_ > 19 ||
        digits_ > std::uint64_t{1} << 53) {
      return std::nullopt;
    }
    const double value = static_cast<double>(digits_) / kExactPowersOfTen[decimals_];
    return negative_ ? -value : value;
  }

 private:
  static constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,
                                                 1e7,  1e8,  1e9,  1e10, 1e11, 1e12, 1e13,
                                                 1e14, 1e15, 1e16, 1e17, 1e18, 1e19};

  std::uint64_t digits_ = 0;
  int digitCount_ = 0;
  int decimals_ = 0;
  int points_ = 0;
  std::size_t length_ = 0;
  bool negative_ = false;
  bool otherBytes_ = false;
};

// Reads an integer the way C's atoi does: leading white space, optional sign,
// the longest run of decimal digits; 0 when there are none. Values beyond
// the 32-bit range saturate instead of wrapping.
std::int32_t parseInteger(const char* text);
