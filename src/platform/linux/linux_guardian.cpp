#include "platform/linux/linux_guardian.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "platform/let_go.h"
#include "platform/liblo/liblo_osc_sender.h"
#include "platform/posix/posix_report.h"
#include "platform/x11/xcb_input_injector.h"

namespace {

// How many passes go by between two looks of the program whether its guardian still runs.
constexpr unsigned kPassesBetweenLooks = 128;
// A guardian that ended sooner than this after its start is not started again, in milliseconds:
// it cannot run here, and starting it over and over would only load the machine.
constexpr std::int64_t kShortestGuardianLifeMs = 1000;

// The switch that runs the executable as the guardian, and the descriptors it is handed.
constexpr std::string_view kGuardianSwitch = "--run-as-guardian";
constexpr int kGuardianReadEnd = 3;
constexpr int kGuardianSharedPage = 4;

std::int64_t nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The signals a terminal or a `kill` of the process group sends; the program ends by them in
// order, and the guardian must live on until it has ended.
constexpr int kIgnoredSignals[] = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT,
                                   SIGTSTP, SIGUSR1, SIGUSR2, SIGPIPE};
// Descriptors above this are not looked at.
constexpr int kMostDescriptors = 1024;
// The last line of each record (a host name may end in "end" itself).
constexpr std::string_view kEndOfRecord = "\nend\n";

// The guardian's whole life: it reads what is held until the program is gone, then lets go; it
// lets go meanwhile whenever the program's passes stop for a while.
[[noreturn]] void guard(int readEnd, GuardianHeartbeat* heartbeat) {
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
  GuardianWatch watch(heartbeat, osc, [&](const HeldOutputs& held) {
    letGoOf(held, *input, osc);
    input->waitUntilHandled();
  });
  std::string pending;
  char buffer[4096];
  pollfd program{readEnd, POLLIN, 0};
  for (;;) {
    const int ready = ::poll(&program, 1, GuardianWatch::kLookIntervalMs);
    if (ready < 0 && errno != EINTR) {
      break;
    }
    watch.look();
    if (ready <= 0) {
      continue;
    }
    const ssize_t count = ::read(readEnd, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) {
      continue;
    }
    if (count <= 0) {
      break;
    }
    pending.append(buffer, static_cast<std::size_t>(count));
    for (std::size_t end; (end = pending.find(kEndOfRecord)) != std::string::npos;) {
      watch.take(HeldOutputs::fromText(pending.substr(0, end + 1)));
      pending.erase(0, end + kEndOfRecord.size());
      if (!input && watch.held().anything()) {
        input = std::make_unique<InputInjectorXcb>();
      }
    }
  }
  watch.programEnded();
  ::_exit(0);
}

}  // namespace

void GuardianLinux::runIfAsked(int argc, char** argv) {
  if (argc != 2 || argv[1] != kGuardianSwitch) {
    return;
  }
  // The program's main thread may block signals it takes through a descriptor.
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  void* shared = ::mmap(nullptr, sizeof(GuardianHeartbeat), PROT_READ | PROT_WRITE, MAP_SHARED,
                        kGuardianSharedPage, 0);
  ::close(kGuardianSharedPage);
  guard(kGuardianReadEnd, shared == MAP_FAILED ? nullptr : static_cast<GuardianHeartbeat*>(shared));
}

GuardianLinux::GuardianLinux() {
  sharedPage_ = ::memfd_create("veltrad-heartbeat", MFD_CLOEXEC);
  void* shared = MAP_FAILED;
  if (sharedPage_ >= 0 && ::ftruncate(sharedPage_, sizeof(GuardianHeartbeat)) == 0) {
    shared = ::mmap(nullptr, sizeof(GuardianHeartbeat), PROT_READ | PROT_WRITE, MAP_SHARED,
                    sharedPage_, 0);
  }
  if (shared == MAP_FAILED) {
    reportPosixFailure("cannot share a page with the guardian; it will not see a stopped program",
                       errno);
  } else {
    heartbeat_ = new (shared) GuardianHeartbeat;
  }
  start();
}

bool GuardianLinux::start() {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) {
    reportPosixFailure("cannot create the guardian's pipe; no guardian", errno);
    return false;
  }
  char program[] = "/proc/self/exe";
  std::string guardianSwitch(kGuardianSwitch);
  char* arguments[] = {program, guardianSwitch.data(), nullptr};
  const pid_t child = ::fork();
  if (child < 0) {
    reportPosixFailure("cannot start the guardian", errno);
    ::close(ends[0]);
    ::close(ends[1]);
    return false;
  }
  if (child == 0) {
    // Only calls that are safe between fork and exec in a program with threads.
    const int readEnd = ::fcntl(ends[0], F_DUPFD_CLOEXEC, 10);
    const int page = sharedPage_ >= 0 ? ::fcntl(sharedPage_, F_DUPFD_CLOEXEC, 10) : -1;
    ::dup2(readEnd, kGuardianReadEnd);
    if (page >= 0) {
      ::dup2(page, kGuardianSharedPage);
    }
    ::execv(program, arguments);
    ::_exit(127);
  }
  ::close(ends[0]);
  writeEnd_ = ends[1];
  ::fcntl(writeEnd_, F_SETFL, O_NONBLOCK);
  pid_ = child;
  startedMs_ = nowMs();
  return true;
}

GuardianLinux::~GuardianLinux() {
  if (writeEnd_ >= 0) {
    ::close(writeEnd_);
  }
}

bool GuardianLinux::heartbeat() {
  if (writeEnd_ >= 0 && ++passesSinceLook_ >= kPassesBetweenLooks) {
    passesSinceLook_ = 0;
    // A pipe with no reader left polls as an error on its write end.
    pollfd guardian{writeEnd_, POLLOUT, 0};
    if (::poll(&guardian, 1, 0) == 1 && (guardian.revents & POLLERR) != 0) {
      replaceGone();
    }
  }
  return heartbeat_ != nullptr && beatAndTakeLetGo(*heartbeat_);
}

void GuardianLinux::tell(const HeldOutputs& held) {
  told_ = held.text();
  if (writeEnd_ < 0) {
    return;
  }
  // Shorter than the pipe's atomic size, so a record is written whole or not at all.
  if (::write(writeEnd_, told_.data(), told_.size()) < 0 && errno == EPIPE) {
    replaceGone();
  }
}

void GuardianLinux::replaceGone() {
  ::close(writeEnd_);
  writeEnd_ = -1;
  ::waitpid(pid_, nullptr, WNOHANG);
  if (nowMs() - startedMs_ < kShortestGuardianLifeMs) {
    reportPosix(
        "the guardian (veltrad-guard) ended right after its start; a death of the program by "
        "SIGKILL would now leave keys down");
    return;
  }
  if (!goneReported_) {
    reportPosix("the guardian (veltrad-guard) is gone; started it again");
    goneReported_ = true;
  }
  if (start() && !told_.empty()) {
    [[maybe_unused]] const ssize_t written = ::write(writeEnd_, told_.data(), told_.size());
  }
}
