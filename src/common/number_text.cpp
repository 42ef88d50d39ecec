#include "common/number_text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// 10^0 to 10^19, all that fit in 64 bits.
constexpr auto kPowersOfTen = [] {
  std::array<std::uint64_t, 20> powers{};
  std::uint64_t power = 1;
  for (std::uint64_t& entry : powers) {
    entry = power;
    power *= 10;
  }
  return powers;
}();

// Longest text of formatFixedExact: sign, 20 integer digits, point, 19 decimals.
constexpr std::size_t kMaxExactFixedLength = 1 + 20 + 1 + 19;

// formatFixed by integer arithmetic for the values that allow it, which are
// all the everyday ones: |value| = m * 2^e exactly, so when m * 10^decimals
// fits in 64 bits the decimals are that product shifted right by -e, rounded
// half to even on the bits shifted out, as printf and to_chars round. Returns
// nullptr, having written nothing, for any other value.
char* formatFixedExact(double value, int decimals, char* out) {
  if (decimals < 0 || decimals >= static_cast<int>(kPowersOfTen.size())) {
    return nullptr;
  }
  const auto bits = std::bit_cast<std::uint64_t>(value);
  const int biasedExponent = static_cast<int>(bits >> 52) & 0x7ff;
  std::uint64_t mantissa = bits & ((std::uint64_t{1} << 52) - 1);
  if (biasedExponent == 0x7ff) {
    return nullptr;
  }
  int exponent = -1074;
  if (biasedExponent != 0) {
    mantissa |= std::uint64_t{1} << 52;
    exponent = biasedExponent - 1075;
  }
  const std::uint64_t scale = kPowersOfTen[decimals];
  std::uint64_t integerPart = 0;
  std::uint64_t fraction = 0;  // in units of 10^-decimals
  if (exponent >= 0) {
    if (exponent >= 64 || mantissa > std::numeric_limits<std::uint64_t>::max() >> exponent) {
      return nullptr;
    }
    integerPart = mantissa << exponent;
  } else if (mantissa != 0) {
    const int trailingZeros = std::min(std::countr_zero(mantissa), -exponent);
    mantissa >>= trailingZeros;
    const int shift = -exponent - trailingZeros;
    if (shift >= 64 || mantissa > std::numeric_limits<std::uint64_t>::max() / scale) {
      return nullptr;
    }
    const std::uint64_t product = mantissa * scale;
    std::uint64_t scaled = product >> shift;
    if (shift > 0) {
      const std::uint64_t rest = product & ((std::uint64_t{1} << shift) - 1);
      const std::uint64_t half = std::uint64_t{1} << (shift - 1);
      if (rest > half || (rest == half && (scaled & 1) != 0)) {
        ++scaled;
      }
    }
    integerPart = scaled / scale;
    fraction = scaled % scale;
  }
  // printf writes the sign of every negative value, -0.0 and values that
  // round to zero included.
  if ((bits >> 63) != 0) {
    *out++ = '-';
  }
  out = std::to_chars(out, out + 20, integerPart).ptr;
  if (decimals > 0) {
    *out = '.';
    for (int i = decimals; i > 0; --i) {
      out[i] = static_cast<char>('0' + fraction % 10);
      fraction /= 10;
    }
    out += decimals + 1;
  }
  return out;
}

}  // namespace

char* formatFixed(double value, int decimals, char* out, char* end) {
  char text[kMaxExactFixedLength];
  if (char* textEnd = formatFixedExact(value, decimals, text)) {
    const auto length = textEnd - text;
    return end - out < length ? nullptr : std::copy(text, textEnd, out);
  }
  const auto result = std::to_chars(out, end, value, std::chars_format::fixed, decimals);
  return result.ec == std::errc{} ? result.ptr : nullptr;
}

namespace {

// Longest plain decimal read without strtod. Shorter than any text whose
// value could leave the double range, so from_chars never reports a range
// error where strtod would round to infinity or zero.
constexpr std::size_t kMaxPlainDecimalLength = 40;

// Whether the whole text is an optional minus followed by digits and points
// only: the shape in which from_chars and strtod agree whenever from_chars
// reads it to the end (both round correctly). Blanks, plus signs, exponents,
// hexadecimal and the infinity and not-a-number words go to strtod.
bool isPlainDecimal(const char* text, std::size_t length) {
  if (length == 0 || length > kMaxPlainDecimalLength) {
    return false;
  }
  for (std::size_t i = text[0] == '-' ? 1 : 0; i < length; ++i) {
    if ((text[i] < '0' || text[i] > '9') && text[i] != '.') {
      return false;
    }
  }
  return true;
}

}  // namespace

double parseDecimal(const char* text) {
  return parseDecimal(text, std::strlen(text));
}

double parseDecimal(const char* text, std::size_t length) {
  ShortDecimal number;
  std::for_each(text, text + length, [&number](char byte) { number.add(byte); });
  if (const auto value = number.value()) {
    return *value;
  }
  if (isPlainDecimal(text, length)) {
    double value = 0.0;
    const auto [end, error] = std::from_chars(text, text + length, value);
    if (error == std::errc{} && end == text + length) {
      return value;
    }
  }
  return std::strtod(text, nullptr);
}

std::int32_t parseInteger(const char* text) {
  const char* cursor = text;
  while (*cursor == ' ' || (*cursor >= '\t' && *cursor <= '\r')) {
    ++cursor;
  }
  const bool negative = *cursor == '-';
  if (*cursor == '-' || *cursor == '+') {
    ++cursor;
  }
  // Accumulate towards the sign so that the lowest value is reachable.
  constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
  std::int64_t magnitude = 0;
  for (; *cursor >= '0' && *cursor <= '9'; ++cursor) {
    if (magnitude <= kLimit) {
      magnitude = magnitude * 10 + (*cursor - '0');
    }
  }
  if (negative) {
    return static_cast<std::int32_t>(-std::min(magnitude, kLimit));
  }
  return static_cast<std::int32_t>(std::min(magnitude, kLimit - 1));
}
