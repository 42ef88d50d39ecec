#include "platform/linux/linux_watchdog.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>

namespace {

// Set by the SIGTSTP handler, taken by the watchdog's thread.
std::atomic<bool> suspendRequested{false};

void onSuspendSignal(int) {
  suspendRequested.store(true);
}

}  // namespace

WatchdogLinux::WatchdogLinux(HeldOutputsRecord& held, const InputRouterLinux& programInput,
                             GuardianLinux& guardian)
    : guardian_(guardian),
      input_(display_, &programInput),
      thread_(
          held, input_, osc_,
          {[] { return suspendRequested.exchange(false); }, [] { ::kill(::getpid(), SIGSTOP); }}) {
  struct sigaction action {};
  action.sa_handler = onSuspendSignal;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGTSTP, &action, nullptr);
}

WatchdogLinux::~WatchdogLinux() {
  ::signal(SIGTSTP, SIG_DFL);
}
