#include "common/number_text.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <limits>

char* formatFixed(double value, int decimals, char* out, char* end) {
  const auto result = std::to_chars(out, end, value, std::chars_format::fixed, decimals);
  return result.ec == std::errc{} ? result.ptr : nullptr;
}

double parseDecimal(const char* text) {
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
