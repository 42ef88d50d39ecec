#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "output/movement_axes.h"
#include "platform/osc_sender.h"

// The OSC inputs of a VR app that move the user, one per movement axis (forward, sideways,
// turn), each -1 to 1. An app keeps the last value it got until told 0.
inline constexpr std::array<std::string_view, 3> kOscAxisAddresses = {
    "/input/Vertical", "/input/Horizontal", "/input/LookHorizontal"};

// Moves a VR app over OSC with the analog movement's axes. Main thread only.
//
// Rate: only the axes whose value changed go out, plus all three current values about twice a
// second while any is non-zero; while everything is 0 nothing is sent.
// Stop: whenever every axis becomes 0 (walking ended, input lost, switched off) all three zeros
// are sent three times, in case a datagram is lost.
class OscLocomotion {
 public:
  // `sender` must be open already.
  explicit OscLocomotion(OscSender& sender);

  // One pass: tells the app `axes` as the rate above allows. `nowMs` is in milliseconds on a
  // monotonic clock.
  void send(const MovementAxes& axes, std::int64_t nowMs);

  // Switched off or exiting: every axis to 0 now, if it is not 0 already.
  void stop();

  // The values last sent.
  const MovementAxes& sent() const { return sent_; }

 private:
  void sendAll(const MovementAxes& axes);

  OscSender& sender_;
  MovementAxes sent_;
  bool sentKnown_ = false;          // false until the app was told anything
  std::int64_t refreshedAtMs_ = 0;  // monotonic milliseconds of the last sending of all three
};
