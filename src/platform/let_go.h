#pragma once

#include <cstdint>
#include <string>

#include "platform/held_outputs.h"
#include "platform/input_injector.h"
#include "platform/osc_sender.h"

// Lets go of `held` through `input` and `osc` (connections of their own, not the program's):
// each key up, the button up, each moving axis to 0, kOscStopRepeats times as every stop is
// sent.
void letGoOf(const HeldOutputs& held, InputInjector& input, OscSender& osc);

// Keeps an OSC connection of a watcher's own (the watchdog's, the guardian's) aimed at the
// program's destination as HeldOutputs tell it, so that the lookup of a name is done by the
// time zeros must go out.
class OscDestinationFollower {
 public:
  explicit OscDestinationFollower(OscSender& osc) : osc_(osc) {}

  // Opens, moves or closes the connection when `held` names another destination.
  void follow(const HeldOutputs& held);

 private:
  OscSender& osc_;
  std::string host_;  // the destination osc_ is open for; empty while closed
  std::uint16_t port_ = 0;
};
