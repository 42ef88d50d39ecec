#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

// Receives the datagrams sent to one local port on 127.0.0.1; used by tools
// that listen to the telemetry feed.
class DatagramReceiver {
 public:
  enum class BindResult { kBound, kInUse, kFailed };

  virtual ~DatagramReceiver() = default;

  // Takes 127.0.0.1:`port` (0 picks any free port). kInUse when another
  // socket holds it; kFailed, reported by the backend, for any other failure.
  virtual BindResult bind(std::uint16_t port) = 0;

  // The port taken by bind; 0 before.
  virtual std::uint16_t boundPort() const = 0;

  // Waits for the next datagram and copies as much of it as fits into
  // `buffer`. Returns the datagram's full length in bytes, or nothing when
  // receiving failed (reported by the backend).
  virtual std::optional<std::size_t> receive(std::span<char> buffer) = 0;
};
