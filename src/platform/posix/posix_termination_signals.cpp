#include "platform/posix/posix_termination_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/posix_report.h"

namespace {

// The pipe's ends. A signal handler can reach nothing but globals; written once, before the
// handlers are installed.
int readEnd = -1;
int writeEnd = -1;

// Those that would end the program without a word (SIGQUIT also with a core dump, SIGUSR1 and
// SIGUSR2 by default) end it in order, as SIGTERM does.
constexpr int kTerminationSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2};

void onTerminationSignal(int) {
  const int savedErrno = errno;
  const char byte = 1;
  // A full pipe already holds a request; nothing is lost by dropping this one.
  [[maybe_unused]] const ssize_t written = ::write(writeEnd, &byte, 1);
  errno = savedErrno;
}

}  // namespace

void TerminationSignalsPosix::catchSignals() {
  if (readEnd >= 0) {
    return;
  }
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
    reportPosixFailure("cannot create the signal pipe", errno);
    return;
  }
  readEnd = ends[0];
  writeEnd = ends[1];
  struct sigaction action {};
  action.sa_handler = onTerminationSignal;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (const int signal : kTerminationSignals) {
    ::sigaction(signal, &action, nullptr);
  }
}

int TerminationSignalsPosix::descriptor() const {
  return readEnd;
}

bool TerminationSignalsPosix::takeSignals() {
  bool came = false;
  char bytes[16];
  while (readEnd >= 0 && ::read(readEnd, bytes, sizeof bytes) > 0) {
    came = true;
  }
  return came;
}
