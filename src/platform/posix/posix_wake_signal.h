#pragma once

#include "platform/wake_signal.h"

// A wake signal that a poll can watch: a Linux eventfd, readable once raised until cleared.
class WakeSignalPosix final : public WakeSignal {
 public:
  // Reports ("posix: ...") when no eventfd can be made; raising then does nothing and waits run
  // to their time limit.
  WakeSignalPosix();
  ~WakeSignalPosix() override;
  WakeSignalPosix(const WakeSignalPosix&) = delete;
  WakeSignalPosix& operator=(const WakeSignalPosix&) = delete;

  void raise() override;
  // The descriptor to poll for reading; negative without one.
  int descriptor() const { return fd_; }
  // Takes back every raise so far, after a wait saw the descriptor readable.
  void clear();

 private:
  int fd_ = -1;
};
