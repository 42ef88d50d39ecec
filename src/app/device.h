#pragma once

#include <cstdint>
#include <string>

#include "sensor/frame_watch.h"

struct Platform;
struct SensorLink;
struct WalkState;

// What one pass of the main loop learns of the walking platform.
struct DevicePass {
  // The port is open: the locomotion update ran on this pass.
  bool sampled = false;
  // That update worked on a device frame that came since the last pass, whether or not its frame
  // gate let the walking state's per-frame work run: a pass that came late (a busy machine) sees
  // the counter move by more than one, and the frames still flow.
  bool newFrame = false;
  // Frames flow and were zeroed: the walking state may drive input in the user's programs.
  bool inputLive = false;
  // The device was lost on this pass: whatever the outputs hold must be let go.
  bool lost = false;
  // Connected or lost on this pass: the panel's connection label is out of date.
  bool connectionChanged = false;
  // A connection was tried on this pass, whether or not it succeeded: the reason a port failed
  // may have changed.
  bool attempted = false;
  // The time the rest of the pass goes by (Sleeper's clock, milliseconds): when the pass began,
  // or after the first zero's wait of a connection made on it.
  std::int64_t atMs = 0;
};

// The walking platform's life cycle as the main loop sees it: opening the port (at start, from
// the connect button and about once a second while disconnected), the first zero, the stall
// watch, a lost line and reconnecting. Main thread only.
//
// A new connection starts as the program does: the walking state's windows and detectors empty,
// and no input live until the sensors were zeroed on frames of this connection. A device that
// sent nothing during the first zero's wait is zeroed on its first whole frame instead, so its
// first frames are never judged against the reset values.
class Device {
 public:
  // Resets the link: the port reads as not connected until a connection succeeds.
  Device(Platform& platform, SensorLink& link, WalkState& state);

  // Opens the port the comID setting names, unless connected. Blocks for the first zero's wait
  // when the port opens.
  void connect();

  // Whether a pass may try to connect while disconnected.
  enum class Attempts { kWhenDue, kNone };

  // One pass at `nowMs` (the Sleeper's clock): lets go of a lost line, tries to connect when an
  // attempt is due, and while connected runs the locomotion update.
  DevicePass poll(std::int64_t nowMs, Attempts attempts = Attempts::kWhenDue);

  bool connected() const;
  // Why the last attempt to open the port failed, for the user; empty while connected.
  std::string portFailure() const;
  bool inputLive() const;
  // How long the loop may wait at `nowMs` before the next pass is due, in milliseconds: a pass
  // period while connected, otherwise until the next attempt.
  int msUntilNextPass(std::int64_t nowMs) const;

 private:
  // The longest time between two processing passes while the port is open.
  static constexpr int kPassPeriodMs = 1;
  // While disconnected, the port is tried this often, so that a device plugged in (again)
  // connects by itself.
  static constexpr std::int64_t kReconnectIntervalMs = 1000;

  bool letGoOfLostLine();
  void zeroOnFirstFrame();

  Platform& platform_;
  SensorLink& link_;
  WalkState& state_;
  FrameWatch frames_;
  // When the next attempt to connect is due while disconnected (Sleeper's clock).
  std::int64_t nextAttemptMs_ = 0;
};
