#include "platform/let_go.h"

void letGoOf(const HeldOutputs& held, InputInjector& input, OscSender& osc) {
  // The VR app first: a display that does not read may hold up the rest.
  for (int repeat = 0; repeat < kOscStopRepeats; ++repeat) {
    for (const std::string& address : held.oscMoving) {
      osc.sendFloat(address, 0.0f);
    }
  }
  for (const std::uint16_t key : held.keys) {
    input.sendKey({0, key, kKeyEventKeyUp | kKeyEventScanCode});
  }
  if (held.button) {
    input.sendMouse({0, 0, kMouseEventLeftUp});
  }
  input.flush();
}

void OscDestinationFollower::follow(const HeldOutputs& held) {
  if (held.oscHost == host_ && held.oscPort == port_) {
    return;
  }
  osc_.close();
  if (!held.oscHost.empty()) {
    osc_.open(held.oscHost, held.oscPort);
  }
  host_ = held.oscHost;
  port_ = held.oscPort;
}
