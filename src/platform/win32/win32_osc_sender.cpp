#include "platform/win32/win32_osc_sender.h"

#include <winsock2.h>
// After winsock2.h, which must come before windows.h.
#include <ws2tcpip.h>

#include "platform/osc_message.h"
#include "platform/win32/win32_text.h"

namespace {

constexpr std::uint8_t kLoopbackNetwork = 127;  // 127.0.0.0/8

bool isLoopback(const in_addr& address) {
  return (ntohl(address.s_addr) >> 24) == kLoopbackNetwork;
}

}  // namespace

bool OscSenderWin32::open(const std::string& host, std::uint16_t port) {
  close();
  where_ = host + ":" + std::to_string(port);
  if (!socket_.startSockets()) {
    return false;
  }
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  hints.ai_protocol = IPPROTO_UDP;
  addrinfo* found = nullptr;
  const int lookup = getaddrinfo(host.c_str(), nullptr, &hints, &found);
  if (lookup != 0 || found == nullptr) {
    reportWin32Failure("cannot find an IPv4 address for the OSC host " + host,
                       static_cast<unsigned long>(lookup));
    close();
    return false;
  }
  const in_addr destination = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
  freeaddrinfo(found);
  destinationAddress_ = destination.s_addr;
  destinationPort_ = port;
  // Another host is reached through whichever interface the system picks.
  if (!socket_.create("OSC", isLoopback(destination))) {
    return false;
  }
  refusalReported_ = false;
  return true;
}

void OscSenderWin32::sendFloat(std::string_view address, float value) {
  if (!socket_.isOpen()) {
    return;
  }
  const auto message = oscFloatMessage(address, value);
  if (!message) {
    if (!refusalReported_) {
      refusalReported_ = true;
      reportWin32("not sending " + std::string(address) + " to " + where_ +
                  ": the value is not a finite number");
    }
    return;
  }
  socket_.sendTo(destinationAddress_, destinationPort_, *message);
}

void OscSenderWin32::close() {
  socket_.close();
}
