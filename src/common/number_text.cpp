#include "common/number_text.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <limits>

char* formatFixed(double value, int decimals, char* out, char* end) {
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
