#pragma once

#include <span>
#include <string>
#include <vector>

#include "platform/datagram_sender.h"

// Records every datagram sent as data.
class DatagramSenderFake final : public DatagramSender {
 public:
  void open() override { ++opens_; }
  void send(std::span<const char> bytes) override {
    sent_.emplace_back(bytes.begin(), bytes.end());
  }
  void close() override { ++closes_; }

  const std::vector<std::string>& sent() const { return sent_; }
  int opens() const { return opens_; }
  int closes() const { return closes_; }

 private:
  std::vector<std::string> sent_;
  int opens_ = 0;
  int closes_ = 0;
};
