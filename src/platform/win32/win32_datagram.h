#pragma once

#include <cstdint>

#include "platform/datagram_sender.h"
#include "platform/win32/win32_udp_socket.h"

// Sends each datagram to 127.0.0.1:`port` from a socket bound to 127.0.0.1. Opening starts
// Windows Sockets 2.0 and closing ends it again.
class DatagramSenderWin32 final : public DatagramSender {
 public:
  explicit DatagramSenderWin32(std::uint16_t port = kTelemetryPort) : port_(port) {}

  void open() override;
  void send(std::span<const char> bytes) override;
  void close() override;

 private:
  std::uint16_t port_;
  UdpSocketWin32 socket_;
};
