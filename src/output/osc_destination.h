#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Where the OSC output sends to.
struct OscDestination {
  std::string host;  // a host name or an IPv4 address
  std::uint16_t port = 0;
};

// Checks a host and port as the user wrote them. A host is 1 to 253 letters,
// digits, dots, hyphens and underscores; a port is a decimal number from 1 to
// 65535, nothing else. Nothing when either is malformed, with the reason in
// `error` (one line, naming the bad text).
std::optional<OscDestination> parseOscDestination(std::string_view host, std::string_view port,
                                                  std::string& error);
