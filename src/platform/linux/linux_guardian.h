#pragma once

#include "platform/held_outputs.h"

struct GuardianHeartbeat;

// A small process of its own that outlives the program by a moment: when the program ends by
// any means, SIGKILL included, its end of a pipe closes, and the guardian lets go of what the
// program last told it was held, through a display connection and an OSC socket of its own
// (presses made through XTest outlive the connection that made them). It ignores the signals
// sent to the program's process group, and ends as soon as it has let go.
//
// It also lets go when the program no longer runs: the main loop beats a counter in memory
// shared with the guardian on every pass, and a quarter of a second without a beat (SIGSTOP, a
// debugger, a frozen cgroup, a hung loop) is a stop. The program learns of it with its next
// beat, and presses again what is still wanted.
class GuardianLinux {
 public:
  // Forks the guardian. Called before the program starts any thread or opens anything but the
  // standard descriptors, since the guardian gets a copy of what exists by then. Without it
  // (said on stderr) tell does nothing.
  GuardianLinux();
  GuardianLinux(const GuardianLinux&) = delete;
  GuardianLinux& operator=(const GuardianLinux&) = delete;
  ~GuardianLinux();

  // Tells the guardian what is held from now on. Never waits: a guardian that does not read
  // keeps what it was told before.
  void tell(const HeldOutputs& held);

  // Called by the main loop on every pass: a store to shared memory, no system call. True when
  // the guardian let go of everything since the previous call.
  bool heartbeat();

 private:
  int writeEnd_ = -1;
  GuardianHeartbeat* heartbeat_ = nullptr;  // shared with the guardian; never unmapped
};
