#include "app/outputs.h"

#include <string>

#include "common/report_line.h"
#include "locomotion/walk_state.h"
#include "output/osc_destination.h"
#include "platform/platform.h"

Outputs::Outputs(Platform& platform, WalkState& state, const OutputOptions& options)
    : platform_(platform),
      state_(state),
      telemetry_(platform.datagrams),
      keys_(platform.input),
      options_(options) {}

void Outputs::openTelemetry() {
  telemetry_.open();
}

void Outputs::prepareInput() {
  // Before the keys learn their scan codes: those are the chosen way's.
  routeKeys();
  chooseModel();
  keys_.prepare(state_);
  startOsc();
  startGamepad();
}

void Outputs::step(const DevicePass& pass, std::int64_t nowMs, Input input) {
  if (pass.lost) {
    letGo(nowMs);
  }
  const bool inputLive = pass.inputLive && input == Input::kFollowsWalking;
  const Intent& intent = intent_.step(state_, pass.newFrame, inputLive, nowMs);
  if (pass.sampled) {
    telemetry_.send(state_);
    keys_.step(state_, intent, intent_.model(), inputLive, nowMs);
  }
  if (osc_ || pad_) {
    sendAnalog(movementAxes(state_, intent), nowMs);
  }
}

void Outputs::letGo(std::int64_t nowMs) {
  keys_.releaseAll();
  intent_.stop(nowMs);
  sendAnalog(MovementAxes{}, nowMs);
}

void Outputs::takeSettings() {
  chooseModel();
  keys_.prepare(state_);
  const bool oscWanted = options_.osc.on || state_.oscEnabled;
  if (osc_ && !oscWanted) {
    stopOsc();
  } else if (!osc_) {
    startOsc();
  }
}

void Outputs::stopOsc() {
  osc_->stop();
  platform_.osc.close();
  osc_.reset();
}

void Outputs::close() {
  telemetry_.close();
  // No key or mouse button may stay down in the target program once we are gone, and no VR
  // app or game may walk on.
  keys_.releaseAll();
  if (osc_) {
    stopOsc();
  }
  if (pad_) {
    pad_->centre();
    pad_.reset();
  }
  platform_.virtualInput.close();
}

// The settings file's [input] backend, unless the command line said otherwise for this run.
void Outputs::routeKeys() {
  platform_.virtualInput.routeKeys(options_.input.value_or(state_.inputBackend));
}

void Outputs::chooseModel() {
  intent_.setModel(state_.movementModel);
}

// The OSC output runs when the settings file or the command line switches it on and its
// destination is well formed; otherwise it stays off, with one report line saying why.
void Outputs::startOsc() {
  const OscOption& option = options_.osc;
  if (!option.on && !state_.oscEnabled) {
    return;
  }
  std::string error;
  const std::optional<OscDestination> destination = parseOscDestination(
      option.host.value_or(state_.oscHost), option.port.value_or(state_.oscPort), error);
  if (!destination) {
    reportLine("veltrad", "OSC output off: " + error);
    return;
  }
  if (platform_.osc.open(destination->host, destination->port)) {
    osc_.emplace(platform_.osc);
  }
}

// The gamepad runs when the settings file or the command line switches it on and the system
// lets the program make it; the backend has said why when it does not.
void Outputs::startGamepad() {
  if (!options_.gamepad && !state_.gamepadEnabled) {
    return;
  }
  if (Gamepad* pad = platform_.virtualInput.openGamepad()) {
    pad_.emplace(*pad);
  }
}

void Outputs::sendAnalog(const MovementAxes& axes, std::int64_t nowMs) {
  if (osc_) {
    osc_->send(axes, nowMs);
  }
  if (pad_) {
    pad_->send(axes);
  }
}
