#pragma once

#include <string>
#include <vector>

#include "platform/osc_sender.h"

// Records every OSC message as data. A destination can be refused, as a build
// without OSC or an unusable destination would.
class OscSenderFake final : public OscSender {
 public:
  struct Message {
    std::string address;
    float value;
    bool operator==(const Message&) const = default;
  };

  void refuseOpen() { refuseOpen_ = true; }

  bool open(const std::string& host, std::uint16_t port) override {
    opens_.push_back(host + ":" + std::to_string(port));
    open_ = !refuseOpen_;
    return open_;
  }
  void sendFloat(std::string_view address, float value) override {
    if (open_) {
      messages_.push_back({std::string(address), value});
    }
  }
  void close() override { open_ = false; }

  // "host:port" of every open, in call order.
  const std::vector<std::string>& opens() const { return opens_; }
  bool isOpen() const { return open_; }
  const std::vector<Message>& messages() const { return messages_; }
  void clearMessages() { messages_.clear(); }

 private:
  std::vector<std::string> opens_;
  std::vector<Message> messages_;
  bool open_ = false;
  bool refuseOpen_ = false;
};
