#include "platform/posix/posix_wake_signal.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/posix/posix_report.h"

WakeSignalPosix::WakeSignalPosix() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  if (fd_ < 0) {
    reportPosixFailure("cannot create the wake-up eventfd", errno);
  }
}

WakeSignalPosix::~WakeSignalPosix() {
  if (fd_ >= 0) {
    ::close(fd_);
  }
}

void WakeSignalPosix::raise() {
  if (fd_ < 0) {
    return;
  }
  const std::uint64_t one = 1;
  // The counter only fails to take more when it is already far beyond zero: still raised.
  [[maybe_unused]] const ssize_t written = ::write(fd_, &one, sizeof one);
}

void WakeSignalPosix::clear() {
  if (fd_ < 0) {
    return;
  }
  std::uint64_t count = 0;
  [[maybe_unused]] const ssize_t read = ::read(fd_, &count, sizeof count);
}
