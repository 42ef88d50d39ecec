#pragma once

#include <cstdint>

#include "platform/guardian_watch.h"
#include "platform/held_outputs.h"

struct GuardianPageWin32;

// A small process of its own that outlives the program by a moment: it waits on a handle to the
// program's process, and when the program ends by any means (TerminateProcess, `taskkill /F`, a
// crash) it lets go of what the program's record says is held, through SendInput and an OSC
// socket of its own. Keys injected with SendInput stay down in the system until something sends
// their release. The record lives in memory that the program shares with its own guardian alone,
// so a guardian never touches the keys of another copy of the program.
//
// It also lets go when the program no longer runs: the main loop beats a counter in the same
// memory on every pass, and a quarter of a second without a beat (a suspended process, a
// debugger, a hung loop) is a stop. The program learns of it with its next beat, and presses
// again what is still wanted.
//
// The guardian is the program's own executable run again with a switch, handed the two handles
// by inheritance; a guardian ended from outside is said once and started again.
class GuardianWin32 {
 public:
  // Starts the guardian. Without it (said on stderr) tell and heartbeat do nothing.
  GuardianWin32();
  GuardianWin32(const GuardianWin32&) = delete;
  GuardianWin32& operator=(const GuardianWin32&) = delete;
  ~GuardianWin32();

  // Tells the guardian what is held from now on. Never waits.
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
  // Says once that the guardian is gone, and starts another; the record is already in the page.
  void replaceGone();

  void* mapping_ = nullptr;            // the shared page's, handed to each guardian
  void* program_ = nullptr;            // this process, as a handle each guardian may wait on
  GuardianPageWin32* page_ = nullptr;  // never unmapped
  void* guardian_ = nullptr;           // the running guardian's process
  std::int64_t startedMs_ = 0;
  unsigned passesSinceLook_ = 0;
  bool goneReported_ = false;
};
