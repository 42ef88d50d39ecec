#pragma once

#include "platform/modal_work.h"

// Runs the program's passes from inside the system's modal loop of a menu or a common dialog,
// which dispatches thread timers to their procedure, at the shortest interval the system allows
// (about 10 ms); a request to end calls `close`. For as long as it lives; one at a time, on the
// main thread.
class ModalPassesWin32 {
 public:
  ModalPassesWin32(ModalWork& work, void (*close)());
  ~ModalPassesWin32();
  ModalPassesWin32(const ModalPassesWin32&) = delete;
  ModalPassesWin32& operator=(const ModalPassesWin32&) = delete;

  // The common dialog and any message box over it answer as if cancelled.
  static void cancelDialogs();

 private:
  static void tick();

  ModalWork& work_;
  void (*close_)();
  unsigned long long timer_ = 0;
};
