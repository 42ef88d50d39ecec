#pragma once

#include <cstdint>
#include <optional>

#include "app/device.h"
#include "app/output_options.h"
#include "output/gamepad_locomotion.h"
#include "output/key_emulator.h"
#include "output/movement_axes.h"
#include "output/osc_locomotion.h"
#include "output/telemetry_sender.h"
#include "output/walk_intent.h"

struct Platform;
struct WalkState;

// Everything the walking state drives in other programs, stepped together once a pass: the
// telemetry record, and the walk intent that the emulated keys, the OSC output for VR apps and
// the virtual gamepad for games all follow. Main thread only.
class Outputs {
 public:
  // `options` is what the command line asked of the outputs.
  Outputs(Platform& platform, WalkState& state, const OutputOptions& options);

  // Start-up: the telemetry socket first; the keys, OSC and the gamepad once the window shows.
  void openTelemetry();
  void prepareInput();

  // Whether walking may drive input on a pass: not while a menu or dialog has the user's
  // attention.
  enum class Input { kFollowsWalking, kHeld };

  // One pass at `nowMs` (the Sleeper's clock), after the device's poll: the walk intent, the
  // record and the key step on a pass that sampled the device, the analog outputs on every pass.
  void step(const DevicePass& pass, std::int64_t nowMs, Input input = Input::kFollowsWalking);

  // Whatever the keys, OSC and the gamepad hold goes at once: a lost device, a menu or dialog
  // that waits for the user, the session ending. The next live pass takes walking up again.
  void letGo(std::int64_t nowMs);

  // Other settings came into force (a profile), after letGo: the keys take their codes and the
  // walk its model again, and the OSC output starts or stops as they say. The gamepad and the
  // way the keys go stay as the program started.
  void takeSettings();

  // Shutdown: the socket closed, every key and the button released, every OSC axis 0, the
  // sticks centred and the virtual devices destroyed.
  void close();

  // The walk intent, for the graph.
  const WalkIntent& walkIntent() const { return intent_; }

 private:
  void routeKeys();
  void chooseModel();
  void startOsc();
  void stopOsc();
  void startGamepad();
  void sendAnalog(const MovementAxes& axes, std::int64_t nowMs);

  Platform& platform_;
  WalkState& state_;
  TelemetrySender telemetry_;
  KeyEmulator keys_;
  OutputOptions options_;
  WalkIntent intent_;
  std::optional<OscLocomotion> osc_;      // while the OSC output is on
  std::optional<GamepadLocomotion> pad_;  // while the virtual gamepad is on
};
