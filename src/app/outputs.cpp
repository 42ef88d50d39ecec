#include "app/outputs.h"

#include <iostream>
#include <string>

#include "locomotion/walk_state.h"
#include "output/osc_destination.h"
#include "platform/platform.h"

Outputs::Outputs(Platform& platform, WalkState& state, const OscOption& osc)
    : platform_(platform),
      state_(state),
      telemetry_(platform.datagrams),
      keys_(platform.input),
      oscOption_(osc) {}

void Outputs::openTelemetry() {
  telemetry_.open();
}

void Outputs::prepareInput() {
  keys_.prepare(state_);
  startOsc(oscOption_);
}

void Outputs::step(const DevicePass& pass, std::int64_t nowMs, Input input) {
  if (pass.lost) {
    letGo(nowMs);
  }
  const bool inputLive = pass.inputLive && input == Input::kFollowsWalking;
  if (pass.sampled) {
    telemetry_.send(state_);
    keys_.step(state_, inputLive, nowMs);
  }
  stepOsc(nowMs, inputLive);
}

void Outputs::letGo(std::int64_t nowMs) {
  keys_.releaseAll();
  stepOsc(nowMs, false);
}

void Outputs::close() {
  telemetry_.close();
  // No key or mouse button may stay down in the target program once we are gone, and no VR
  // app may walk on.
  keys_.releaseAll();
  if (osc_) {
    osc_->stop();
    platform_.osc.close();
    osc_.reset();
  }
}

// The OSC output runs when the settings file or the command line switches it on and its
// destination is well formed; otherwise it stays off, with one line on stderr saying why.
void Outputs::startOsc(const OscOption& option) {
  if (!option.on && state_.oscEnabled != 1) {
    return;
  }
  std::string error;
  const std::optional<OscDestination> destination = parseOscDestination(
      option.host.value_or(state_.oscHost), option.port.value_or(state_.oscPort), error);
  if (!destination) {
    // One write, so the line arrives whole.
    std::cerr << ("veltrad: OSC output off: " + error + '\n') << std::flush;
    return;
  }
  if (platform_.osc.open(destination->host, destination->port)) {
    osc_.emplace(platform_.osc);
  }
}

void Outputs::stepOsc(std::int64_t nowMs, bool inputLive) {
  if (osc_) {
    osc_->step(state_, static_cast<double>(nowMs) / 1000.0, inputLive);
  }
}
