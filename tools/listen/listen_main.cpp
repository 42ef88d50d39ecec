// veltrad-listen: prints the telemetry records arriving on 127.0.0.1, one
// line per record, each field with its name, or the raw text with --raw.

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/posix/posix_datagram.h"

namespace {

constexpr std::array<std::string_view, 18> kFieldNames = {
    "load0",       "load1",       "load2",          "load3",      "load4",       "load5",
    "load6",       "load7",       "walkFThreshold", "headingX",   "headingY",    "headingAngle",
    "thresholdFL", "thresholdFR", "thresholdL",     "thresholdR", "walkSpeedFB", "walkSpeedLR"};

constexpr const char* kUsage = "usage: veltrad-listen [--port N] [--raw] [--help]\n";

void printHelp() {
  std::printf(
      "%s"
      "Prints the telemetry records sent to 127.0.0.1, one line per record.\n"
      "  --port N  listen on port N (default %u)\n"
      "  --raw     print each record's text as it arrives instead of named fields\n"
      "  --help    show this text\n"
      "Fields: load0..load7 are each sensor position's load over its calibrated\n"
      "maximum; headingAngle is in degrees.\n",
      kUsage, static_cast<unsigned>(kTelemetryPort));
}

// The record text ends at the NUL; the filler after it has no meaning.
std::string_view recordText(const char* data, std::size_t length) {
  std::string_view text(data, length);
  return text.substr(0, text.find('\0'));
}

void printNamed(std::string_view text) {
  if (!text.empty() && text.back() == '\n') {
    text.remove_suffix(1);
  }
  std::array<std::string_view, kFieldNames.size()> fields;
  std::size_t count = 0;
  for (std::size_t start = 0;; ++count) {
    const std::size_t comma = text.find(',', start);
    if (count < fields.size()) {
      fields[count] = text.substr(start, comma - start);
    }
    if (comma == std::string_view::npos) {
      ++count;
      break;
    }
    start = comma + 1;
  }
  if (count != fields.size()) {
    std::printf("unexpected record (%zu fields): %.*s\n", count, static_cast<int>(text.size()),
                text.data());
    return;
  }
  for (std::size_t i = 0; i < fields.size(); ++i) {
    std::printf("%s%.*s=%.*s", i == 0 ? "" : " ", static_cast<int>(kFieldNames[i].size()),
                kFieldNames[i].data(), static_cast<int>(fields[i].size()), fields[i].data());
  }
  std::printf("\n");
}

void printRaw(std::string_view text) {
  std::printf("%.*s%s", static_cast<int>(text.size()), text.data(),
              !text.empty() && text.back() == '\n' ? "" : "\n");
}

bool parsePort(std::string_view text, std::uint16_t& port) {
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value == 0 || value > 65535) {
    return false;
  }
  port = static_cast<std::uint16_t>(value);
  return true;
}

int usageError(const std::string& problem) {
  std::fprintf(stderr, "veltrad-listen: %s\n%s", problem.c_str(), kUsage);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::uint16_t port = kTelemetryPort;
  bool raw = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--help") {
      printHelp();
      return 0;
    }
    if (argument == "--raw") {
      raw = true;
    } else if (argument == "--port") {
      if (i + 1 == argc || !parsePort(argv[i + 1], port)) {
        return usageError("--port needs a port number from 1 to 65535");
      }
      ++i;
    } else {
      return usageError("unknown argument \"" + std::string(argument) + "\"");
    }
  }

  DatagramReceiverPosix receiver;
  switch (receiver.bind(port)) {
    case DatagramReceiver::BindResult::kBound:
      break;
    case DatagramReceiver::BindResult::kInUse:
      std::fprintf(stderr,
                   "veltrad-listen: port %u on 127.0.0.1 is already taken by another program "
                   "(another listener?)\n",
                   static_cast<unsigned>(port));
      return 1;
    case DatagramReceiver::BindResult::kFailed:
      return 1;
  }
  std::fprintf(stderr, "veltrad-listen: listening on 127.0.0.1:%u\n", static_cast<unsigned>(port));

  // Larger than any record, so a foreign datagram is shown whole up to its NUL.
  std::array<char, 65536> buffer;
  for (;;) {
    const auto length = receiver.receive(buffer);
    if (!length) {
      return 1;
    }
    const std::string_view text = recordText(buffer.data(), std::min(*length, buffer.size()));
    if (raw) {
      printRaw(text);
    } else {
      printNamed(text);
    }
    // Each record is seen at once, also through a pipe.
    std::fflush(stdout);
  }
}
