#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Each stop (an axis sent to 0) goes out this often, so one lost datagram cannot leave the user
// walking in a VR app.
inline constexpr int kOscStopRepeats = 3;

// Sends Open Sound Control messages over UDP to one destination. Nothing is
// ever received.
class OscSender {
 public:
  virtual ~OscSender() = default;

  // Aims the sender at `host` (a name or a numeric address) and UDP `port`.
  // False when this build cannot send OSC or the destination cannot be used;
  // the backend has said why on stderr.
  virtual bool open(const std::string& host, std::uint16_t port) = 0;

  // Sends one message to the OSC `address` (e.g. "/input/Vertical") with one
  // 32-bit float argument. A failure affects only this message.
  virtual void sendFloat(std::string_view address, float value) = 0;

  // Gives the destination back; open may be called again afterwards.
  virtual void close() = 0;
};
