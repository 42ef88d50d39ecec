#include "platform/liblo/liblo_osc_sender.h"

#include <lo/lo.h>

#include <iostream>
#include <string>

namespace {

void reportLiblo(std::string_view message) {
  std::cerr << "liblo: " << message << '\n';
}

}  // namespace

bool OscSenderLiblo::open(const std::string& host, std::uint16_t port) {
  close();
  const std::string portText = std::to_string(port);
  where_ = host + ":" + portText;
  // UDP is liblo's default protocol; the name is resolved on the first send.
  lo_address destination = lo_address_new(host.c_str(), portText.c_str());
  if (destination == nullptr) {
    reportLiblo("cannot make an OSC destination of " + where_);
    return false;
  }
  destination_ = destination;
  sendFailureReported_ = false;
  return true;
}

void OscSenderLiblo::sendFloat(std::string_view address, float value) {
  if (destination_ == nullptr) {
    return;
  }
  lo_message message = lo_message_new();
  lo_message_add_float(message, value);
  const std::string path(address);
  const int sent = lo_send_message(destination_, path.c_str(), message);
  lo_message_free(message);
  if (sent < 0 && !sendFailureReported_) {
    const char* reason = lo_address_errstr(destination_);
    reportLiblo("cannot send to " + where_ + ": " + (reason != nullptr ? reason : "unknown error"));
    sendFailureReported_ = true;
  }
}

void OscSenderLiblo::close() {
  if (destination_ != nullptr) {
    lo_address_free(destination_);
    destination_ = nullptr;
  }
}
