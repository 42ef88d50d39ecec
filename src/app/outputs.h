#pragma once

#include <cstdint>
#include <optional>

#include "app/device.h"
#include "app/osc_option.h"
#include "output/key_emulator.h"
#include "output/osc_locomotion.h"
#include "output/telemetry_sender.h"

struct Platform;
struct WalkState;

// Everything the walking state drives in other programs, stepped together once a pass: the
// telemetry record, the emulated keys and the OSC output for VR apps. Main thread only.
class Outputs {
 public:
  // `osc` is what the command line asked of the OSC output.
  Outputs(Platform& platform, WalkState& state, const OscOption& osc);

  // Start-up: the telemetry socket first; the keys and OSC once the window shows.
  void openTelemetry();
  void prepareInput();

  // Whether walking may drive input on a pass: not while a menu or dialog has the user's
  // attention.
  enum class Input { kFollowsWalking, kHeld };

  // One pass at `nowMs` (the Sleeper's clock), after the device's poll: the record and the
  // key step on a pass that sampled the device, OSC on every pass.
  void step(const DevicePass& pass, std::int64_t nowMs, Input input = Input::kFollowsWalking);

  // Whatever the keys and OSC hold goes at once: a lost device, a menu or dialog that waits for
  // the user, the session ending. The next live pass takes walking up again.
  void letGo(std::int64_t nowMs);

  // Shutdown: the socket closed, every key and the button released, every OSC axis 0.
  void close();

 private:
  void startOsc(const OscOption& option);
  void stepOsc(std::int64_t nowMs, bool inputLive);

  Platform& platform_;
  WalkState& state_;
  TelemetrySender telemetry_;
  KeyEmulator keys_;
  OscOption oscOption_;
  std::optional<OscLocomotion> osc_;  // while the OSC output is on
};
