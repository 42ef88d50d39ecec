#pragma once

#include "platform/osc_sender.h"

// Sends OSC over UDP through liblo.
class OscSenderLiblo final : public OscSender {
 public:
  OscSenderLiblo() = default;
  OscSenderLiblo(const OscSenderLiblo&) = delete;
  OscSenderLiblo& operator=(const OscSenderLiblo&) = delete;
  ~OscSenderLiblo() override { close(); }

  bool open(const std::string& host, std::uint16_t port) override;
  void sendFloat(std::string_view address, float value) override;
  void close() override;

 private:
  // A liblo lo_address (itself a void pointer), so no liblo header reaches users.
  void* destination_ = nullptr;
  std::string where_;  // "host:port", for the report
  // Sends fail alike on every pass; only the first failure is reported.
  bool sendFailureReported_ = false;
};
