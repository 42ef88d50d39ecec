#include "platform/posix/posix_timer_slack.h"

#include <sys/prctl.h>

#include <cerrno>

#include "platform/posix/posix_report.h"

void tightenTimerSlack() {
  constexpr unsigned long kTimerSlackNs = 1000;
  if (::prctl(PR_SET_TIMERSLACK, kTimerSlackNs) != 0) {
    reportPosixFailure("cannot set the timer slack", errno);
  }
}
