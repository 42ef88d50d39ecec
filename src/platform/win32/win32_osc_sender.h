#pragma once

#include <cstdint>
#include <string>

#include "platform/osc_sender.h"
#include "platform/win32/win32_udp_socket.h"

// Sends OSC over UDP from an IPv4 socket of its own. The host is resolved once, on open, to its
// first IPv4 address; a socket that sends to a loopback address is bound to 127.0.0.1, so it never
// listens on another interface. Opening starts Windows Sockets 2.0 and closing ends it again.
class OscSenderWin32 final : public OscSender {
 public:
  bool open(const std::string& host, std::uint16_t port) override;
  void sendFloat(std::string_view address, float value) override;
  void close() override;

 private:
  UdpSocketWin32 socket_;
  std::uint32_t destinationAddress_ = 0;  // IPv4, in network byte order
  std::uint16_t destinationPort_ = 0;
  std::string where_;             // "host:port", for the reports
  bool refusalReported_ = false;  // only the first value refused is reported
};
