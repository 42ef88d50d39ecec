#include "platform/posix/posix_sleeper.h"

#include <sched.h>
#include <time.h>

#include <cerrno>

void SleeperPosix::sleepMilliseconds(int milliseconds) {
  if (milliseconds <= 0) {
    ::sched_yield();
    return;
  }
  timespec remaining{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
  // A signal cuts the sleep short; sleep the rest.
  while (::clock_nanosleep(CLOCK_MONOTONIC, 0, &remaining, &remaining) == EINTR) {
  }
}

std::int64_t SleeperPosix::nowMilliseconds() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return std::int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1000000;
}
