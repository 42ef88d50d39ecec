#include "platform/osc_message.h"

#include <bit>
#include <cassert>
#include <cmath>
#include <cstdint>

namespace {

constexpr std::size_t kAlignment = 4;

void appendOscString(std::vector<char>& message, std::string_view text) {
  message.insert(message.end(), text.begin(), text.end());
  message.insert(message.end(), kAlignment - text.size() % kAlignment, '\0');
}

}  // namespace

std::optional<std::vector<char>> oscFloatMessage(std::string_view address, float value) {
  assert(address.starts_with('/') && address.find('\0') == std::string_view::npos);
  if (!std::isfinite(value)) {
    return std::nullopt;
  }
  std::vector<char> message;
  message.reserve(address.size() + 3 * kAlignment);
  appendOscString(message, address);
  appendOscString(message, ",f");
  const auto bits = std::bit_cast<std::uint32_t>(value);
  for (int shift = 24; shift >= 0; shift -= 8) {
    message.push_back(static_cast<char>((bits >> shift) & 0xFFu));
  }
  return message;
}
