#pragma once

#include <cstdint>

#include "platform/datagram_receiver.h"
#include "platform/datagram_sender.h"

// Sends each datagram from an unbound, unconnected IPv4 socket to
// 127.0.0.1:`port`.
class DatagramSenderPosix final : public DatagramSender {
 public:
  explicit DatagramSenderPosix(std::uint16_t port = kTelemetryPort) : port_(port) {}
  DatagramSenderPosix(const DatagramSenderPosix&) = delete;
  DatagramSenderPosix& operator=(const DatagramSenderPosix&) = delete;
  ~DatagramSenderPosix() override { close(); }

  void open() override;
  void send(std::span<const char> bytes) override;
  void close() override;

 private:
  std::uint16_t port_;
  int fd_ = -1;
  // Sends fail alike on every pass; only the first failure is reported.
  bool sendFailureReported_ = false;
};

// Receives on an IPv4 socket bound to 127.0.0.1.
class DatagramReceiverPosix final : public DatagramReceiver {
 public:
  DatagramReceiverPosix() = default;
  DatagramReceiverPosix(const DatagramReceiverPosix&) = delete;
  DatagramReceiverPosix& operator=(const DatagramReceiverPosix&) = delete;
  ~DatagramReceiverPosix() override;

  BindResult bind(std::uint16_t port) override;
  std::uint16_t boundPort() const override { return boundPort_; }
  std::optional<std::size_t> receive(std::span<char> buffer) override;

 private:
  int fd_ = -1;
  std::uint16_t boundPort_ = 0;
  bool receiveFailureReported_ = false;
};
