/*
 * Formats each reading into one reused stack buffer, then the counter with std::to_chars,
 * appending to `out` without clearing it.
 */
#include "frame_text.h"

#include <array>
#include <charconv>

#include "common/number_text.h"

void appendFrame(const Readings& readings, std::int64_t counter, std::string& out) {
  std::array<char, kMaxFixedTextLength> text;
  out += '!';
  for (const float reading : readings) {
    char* const end = formatFixed(reading, 1, text.data(), text.data() + text.size());
    out.append(text.data(), end);
    out += ',';
  }
  // Unlike the readings, the counter gets no trailing comma.
  const auto result = std::to_chars(text.data(), text.data() + text.size(), counter);
  out.append(text.data(), result.ptr);
  out += "\r\n";
}
