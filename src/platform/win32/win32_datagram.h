#pragma once

#include <cstdint>

#include "platform/datagram_sender.h"

// Sends each datagram from an unbound IPv4 socket to 127.0.0.1:`port`. Opening starts Windows
// Sockets 2.0 and closing ends it again.
class DatagramSenderWin32 final : public DatagramSender {
 public:
  explicit DatagramSenderWin32(std::uint16_t port = kTelemetryPort) : port_(port) {}
  DatagramSenderWin32(const DatagramSenderWin32&) = delete;
  DatagramSenderWin32& operator=(const DatagramSenderWin32&) = delete;
  ~DatagramSenderWin32() override { close(); }

  void open() override;
  void send(std::span<const char> bytes) override;
  void close() override;

 private:
  std::uint16_t port_;
  bool started_ = false;                        // Windows Sockets started by open
  std::uintptr_t socket_ = ~std::uintptr_t{0};  // a SOCKET; INVALID_SOCKET while closed
  // Sends fail alike on every pass; only the first failure is reported.
  bool sendFailureReported_ = false;
};
