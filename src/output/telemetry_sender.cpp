#include "output/telemetry_sender.h"

#include <charconv>
#include <string>

#include "common/report_line.h"
#include "platform/datagram_sender.h"

namespace {

// The values that keep the record from fitting, named, on one line.
void reportOverflow(const WalkState& state) {
  std::string line = "the record does not fit in 255 bytes and is not sent while";
  const char* separator = " ";
  for (const TelemetryField& field : fieldsOverflowingTheRecord(state)) {
    char digits[32];
    const auto end = std::to_chars(digits, digits + sizeof digits, field.value).ptr;
    line.append(separator).append(field.name).append("=").append(digits, end);
    separator = ", ";
  }
  reportLine("telemetry", line);
}

}  // namespace

void TelemetrySender::open() {
  sender_.open();
}

void TelemetrySender::send(const WalkState& state) {
  if (buildTelemetryRecord(state, datagram_)) {
    sender_.send(datagram_);
    overflowReported_ = false;
    return;
  }
  if (!overflowReported_) {
    reportOverflow(state);
    overflowReported_ = true;
  }
}

void TelemetrySender::close() {
  sender_.close();
}
