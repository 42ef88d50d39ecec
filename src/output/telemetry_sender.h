#pragma once

#include "output/telemetry_record.h"

class DatagramSender;
struct WalkState;

// Passes the walking state to other programs on this machine: one 256-byte
// datagram per send. Main thread only.
class TelemetrySender {
 public:
  explicit TelemetrySender(DatagramSender& sender) : sender_(sender) {}

  void open();
  // Sends the record of `state` as one whole datagram, or nothing when its
  // text would not fit (a receiver could not tell a cut record). Then the
  // values that make it so are named on stderr, once until a record fits again.
  void send(const WalkState& state);
  void close();

 private:
  DatagramSender& sender_;
  TelemetryDatagram datagram_{};
  bool overflowReported_ = false;
};
