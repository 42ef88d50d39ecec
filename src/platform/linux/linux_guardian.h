#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

#include "platform/guardian_watch.h"
#include "platform/held_outputs.h"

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
//
// The guardian is the program's own executable run again with a switch (fork and exec, safe from
// a program that has threads), so a guardian killed from outside is said once and started again.
class GuardianLinux {
 public:
  // Starts the guardian. Without it (said on stderr) tell does nothing.
  GuardianLinux();
  GuardianLinux(const GuardianLinux&) = delete;
  GuardianLinux& operator=(const GuardianLinux&) = delete;
  ~GuardianLinux();

  // Tells the guardian what is held from now on. Never waits: a guardian that does not read
  // keeps what it was told before.
  void tell(const HeldOutputs& held);

  // Called by the main loop on every pass: a store to shared memory, and now and then a look
  // whether the guardian still runs. True when the guardian let go of everything since the
  // previous call.
  bool heartbeat();

  // Becomes the guardian when the command line is the one the program starts it with, and then
  // never returns. Called first thing in main.
  static void runIfAsked(int argc, char** argv);

 private:
  // Runs the program's executable as the guardian; false when it cannot (said on stderr).
  bool start();
  // Says once that the guardian is gone, and starts another, told what is held.
  void replaceGone();

  int writeEnd_ = -1;
  int sharedPage_ = -1;                     // a memfd, handed to each guardian
  GuardianHeartbeat* heartbeat_ = nullptr;  // its mapping; never unmapped
  pid_t pid_ = -1;
  std::int64_t startedMs_ = 0;
  std::string told_;  // the last record told
  unsigned passesSinceLook_ = 0;
  bool goneReported_ = false;
};
