#include "output/osc_destination.h"

#include <algorithm>
#include <charconv>

namespace {

constexpr std::size_t kLongestHostName = 253;

bool isHostCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '-' || c == '_';
}

}  // namespace

std::optional<OscDestination> parseOscDestination(std::string_view host, std::string_view port,
                                                  std::string& error) {
  if (host.empty() || host.size() > kLongestHostName ||
      !std::ranges::all_of(host, isHostCharacter)) {
    error = "the OSC host \"" + std::string(host) + "\" is not a host name or IPv4 address";
    return std::nullopt;
  }
  unsigned number = 0;
  const auto [end, failure] = std::from_chars(port.data(), port.data() + port.size(), number);
  if (failure != std::errc() || end != port.data() + port.size() || number < 1 || number > 65535) {
    error = "the OSC port \"" + std::string(port) + "\" is not a number from 1 to 65535";
    return std::nullopt;
  }
  return OscDestination{std::string(host), static_cast<std::uint16_t>(number)};
}
