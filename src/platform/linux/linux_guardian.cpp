#include "platform/linux/linux_guardian.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/liblo/liblo_osc_sender.h"
#include "platform/posix/posix_report.h"
#include "platform/x11/xcb_input_injector.h"

namespace {

// The signals a terminal or a `kill` of the process group sends; the program ends by them in
// order, and the guardian must live on until it has ended.
constexpr int kIgnoredSignals[] = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT,
                                   SIGTSTP, SIGUSR1, SIGUSR2, SIGPIPE};
// Descriptors above this are not looked at.
constexpr int kMostDescriptors = 1024;
// The last line of each record (a host name may end in "end" itself).
constexpr std::string_view kEndOfRecord = "\nend\n";

// The guardian's whole life: it reads what is held until the program is gone, then lets go.
[[noreturn]] void guard(int readEnd) {
  // Nothing of what the program's starter handed down is kept open by the guardian.
  for (int fd = STDERR_FILENO + 1; fd < kMostDescriptors; ++fd) {
    if (fd != readEnd) {
      ::close(fd);
    }
  }
  for (const int signal : kIgnoredSignals) {
    ::signal(signal, SIG_IGN);
  }
  // Out of the program's process group, so a Ctrl-C on the terminal reaches the program alone.
  ::setpgid(0, 0);
  ::prctl(PR_SET_NAME, "veltrad-guard");
  OscSenderLiblo osc;
  // Connected when something is first held, and kept: a display server may reset itself once
  // the program's connections are gone, and presses made through XTest go with the reset.
  std::unique_ptr<InputInjectorXcb> input;
  HeldOutputs held;
  std::string pending;
  char buffer[4096];
  for (;;) {
    const ssize_t count = ::read(readEnd, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) {
      continue;
    }
    if (count <= 0) {
      break;
    }
    pending.append(buffer, static_cast<std::size_t>(count));
    for (std::size_t end; (end = pending.find(kEndOfRecord)) != std::string::npos;) {
      const HeldOutputs told = HeldOutputs::fromText(pending.substr(0, end + 1));
      pending.erase(0, end + kEndOfRecord.size());
      // Opened when it changes, so the lookup of a name is done before zeros must go out.
      if (told.oscHost != held.oscHost || told.oscPort != held.oscPort) {
        osc.close();
        if (!told.oscHost.empty()) {
          osc.open(told.oscHost, told.oscPort);
        }
      }
      held = told;
      if (!input && held.anything()) {
        input = std::make_unique<InputInjectorXcb>();
      }
    }
  }
  if (held.anything()) {
    letGoOf(held, *input, osc);
    input->waitUntilHandled();
    std::fputs(
        "guardian: the program ended while holding keys or moving a VR app; let go of them\n",
        stderr);
  }
  ::_exit(0);
}

}  // namespace

GuardianLinux::GuardianLinux() {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) {
    reportPosixFailure("cannot create the guardian's pipe; no guardian", errno);
    return;
  }
  const pid_t child = ::fork();
  if (child < 0) {
    reportPosixFailure("cannot start the guardian", errno);
    ::close(ends[0]);
    ::close(ends[1]);
    return;
  }
  if (child == 0) {
    ::close(ends[1]);
    guard(ends[0]);
  }
  ::close(ends[0]);
  writeEnd_ = ends[1];
  ::fcntl(writeEnd_, F_SETFL, O_NONBLOCK);
}

GuardianLinux::~GuardianLinux() {
  if (writeEnd_ >= 0) {
    ::close(writeEnd_);
  }
}

void GuardianLinux::tell(const HeldOutputs& held) {
  if (writeEnd_ < 0) {
    return;
  }
  // Shorter than the pipe's atomic size, so a record is written whole or not at all.
  const std::string text = held.text();
  if (::write(writeEnd_, text.data(), text.size()) < 0 && errno == EPIPE) {
    // Killed from outside: said once; the watchdog and the program's own ends still let go.
    reportPosix(
        "the guardian (veltrad-guard) is gone; a death of the program by SIGKILL would now leave "
        "keys down");
    ::close(writeEnd_);
    writeEnd_ = -1;
  }
}
