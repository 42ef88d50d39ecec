#pragma once

#include "platform/held_outputs.h"

// A small process of its own that outlives the program by a moment: when the program ends by
// any means, SIGKILL included, its end of a pipe closes, and the guardian lets go of what the
// program last told it was held, through a display connection and an OSC socket of its own
// (presses made through XTest outlive the connection that made them). It ignores the signals
// sent to the program's process group, and ends as soon as it has let go.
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

 private:
  int writeEnd_ = -1;
};
