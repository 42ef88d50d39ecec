#pragma once

#include "platform/osc_sender.h"

// The Windows build has no OSC library: opening says so once and fails, so the
// OSC output stays off.
class OscSenderWin32 final : public OscSender {
 public:
  bool open(const std::string& host, std::uint16_t port) override;
  void sendFloat(std::string_view, float) override {}
  void close() override {}
};
