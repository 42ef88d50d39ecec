#pragma once

#include <cstdint>
#include <span>

// The local port the telemetry records go to.
inline constexpr std::uint16_t kTelemetryPort = 12345;

// Sends datagrams to the local telemetry port (127.0.0.1, kTelemetryPort unless
// the backend was given another port). Nothing is ever received.
class DatagramSender {
 public:
  virtual ~DatagramSender() = default;

  // Prepares the socket. A failure is reported by the backend; later sends
  // then do nothing.
  virtual void open() = 0;

  // Sends `bytes` as one datagram. A failure affects only this datagram.
  virtual void send(std::span<const char> bytes) = 0;

  // Gives the socket back; open may be called again afterwards.
  virtual void close() = 0;
};
