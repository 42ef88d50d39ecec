#pragma once

#include <memory>

#include "platform/osc_sender.h"

// Sends OSC over UDP: liblo makes the messages, our own socket sends them. A host name is looked
// up on a thread of its own (at open, then again now and then, as a name may move), so a name
// server that does not answer never holds up a send: until a first answer comes, messages are
// dropped. A numeric address needs no lookup. The socket is bound to the loopback address when
// the destination is on this machine, so it is never open to the network for nothing.
class OscSenderLiblo final : public OscSender {
 public:
  OscSenderLiblo();
  OscSenderLiblo(const OscSenderLiblo&) = delete;
  OscSenderLiblo& operator=(const OscSenderLiblo&) = delete;
  ~OscSenderLiblo() override;

  bool open(const std::string& host, std::uint16_t port) override;
  void sendFloat(std::string_view address, float value) override;
  void close() override;

 private:
  struct Destination;
  // Shared with the lookup thread, which may outlive this object while a lookup hangs.
  std::shared_ptr<Destination> destination_;
  int fd_ = -1;
  int socketFamily_ = 0;
  // Sends fail alike on every pass; only the first failure is reported.
  bool sendFailureReported_ = false;
};
