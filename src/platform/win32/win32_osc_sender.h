#pragma once

#include <cstdint>
#include <string>

#include "platform/osc_sender.h"

// Sends OSC over UDP from an IPv4 socket of its own. The host is resolved once, on open, to its
// first IPv4 address; a socket that sends to a loopback address is bound to 127.0.0.1, so it never
// listens on another interface. Opening starts Windows Sockets 2.0 and closing ends it again.
class OscSenderWin32 final : public OscSender {
 public:
  OscSenderWin32() = default;
  OscSenderWin32(const OscSenderWin32&) = delete;
  OscSenderWin32& operator=(const OscSenderWin32&) = delete;
  ~OscSenderWin32() override { close(); }

  bool open(const std::string& host, std::uint16_t port) override;
  void sendFloat(std::string_view address, float value) override;
  void close() override;

 private:
  bool started_ = false;                        // Windows Sockets started by open
  std::uintptr_t socket_ = ~std::uintptr_t{0};  // a SOCKET; INVALID_SOCKET while closed
  std::uint32_t destinationAddress_ = 0;        // IPv4, in network byte order
  std::uint16_t destinationPort_ = 0;
  std::string where_;  // "host:port", for the reports
  // Sends fail alike on every pass; only the first failure is reported, and the first value
  // refused.
  bool sendFailureReported_ = false;
  bool refusalReported_ = false;
};
