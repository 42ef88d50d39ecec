#include "output/telemetry_sender.h"

#include "platform/datagram_sender.h"

void TelemetrySender::open() {
  sender_.open();
}

void TelemetrySender::send(const WalkState& state) {
  if (buildTelemetryRecord(state, datagram_)) {
    sender_.send(datagram_);
  }
}

void TelemetrySender::close() {
  sender_.close();
}
