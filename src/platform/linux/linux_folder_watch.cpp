#include "platform/linux/linux_folder_watch.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/posix/posix_report.h"
#include "platform/wake_signal.h"

namespace {

constexpr std::uint32_t kFinishedChanges =
    IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_CREATE;

}  // namespace

FolderWatchLinux::FolderWatchLinux(WakeSignal& wake)
    : wake_(wake),
      inotify_(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK)),
      stop_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  if (inotify_ < 0 || stop_ < 0) {
    reportPosixFailure("cannot watch the settings folder", errno);
    return;
  }
  thread_ = std::thread([this] { waitForChanges(); });
}

FolderWatchLinux::~FolderWatchLinux() {
  if (thread_.joinable()) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(stop_, &one, sizeof one);
    thread_.join();
  }
  if (inotify_ >= 0) {
    ::close(inotify_);
  }
  if (stop_ >= 0) {
    ::close(stop_);
  }
}

void FolderWatchLinux::watch(const std::vector<std::string>& folders) {
  if (inotify_ < 0) {
    return;
  }
  // Watching a folder again returns its existing watch; a missing one is simply not watched yet.
  for (const std::string& folder : folders) {
    ::inotify_add_watch(inotify_, folder.c_str(), kFinishedChanges | IN_ONLYDIR);
  }
}

void FolderWatchLinux::waitForChanges() {
  pollfd waits[2] = {{inotify_, POLLIN, 0}, {stop_, POLLIN, 0}};
  alignas(inotify_event) char events[4096];
  for (;;) {
    if (::poll(waits, 2, -1) < 0) {
      if (errno == EINTR) {
        continue;
      }
      reportPosixFailure("cannot wait for changes in the settings folder", errno);
      return;
    }
    if (waits[1].revents != 0) {
      return;
    }
    bool any = false;
    while (::read(inotify_, events, sizeof events) > 0) {
      any = true;
    }
    if (any) {
      changed_.store(true, std::memory_order_relaxed);
      wake_.raise();
    }
  }
}
