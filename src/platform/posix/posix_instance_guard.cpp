#include "platform/posix/posix_instance_guard.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/posix/posix_report.h"

namespace {

constexpr int kWaitingRequests = 64;
// How long the taker rests after each batch of connections, in milliseconds: a flood then
// waits in the queue and is taken a queue at a time, at the flooder's cost, not ours. A start
// waits for room far longer than this.
constexpr int kBatchRestMs = 50;
// The shortest time between two requests passed on to the main loop, in milliseconds.
constexpr std::int64_t kRequestPauseMs = 250;
// How long a start waits for room in the holder's queue of requests, in microseconds.
constexpr suseconds_t kHolderWaitUs = 500'000;

// The user of the process at the other end of a connected Unix socket; -1 when unknown.
long peerUser(int fd) {
  ucred credentials{};
  socklen_t length = sizeof credentials;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) {
    return -1;
  }
  return static_cast<long>(credentials.uid);
}

bool isOurUser(long user) {
  return user == static_cast<long>(::getuid());
}

std::int64_t nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

InstanceGuardPosix::InstanceGuardPosix() : name_("Veltrad-" + std::to_string(::getuid())) {}

bool InstanceGuardPosix::acquire() {
  if (listening_ >= 0) {
    return true;
  }
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // A leading NUL puts the name in the abstract namespace: no file on disk.
  const std::size_t nameLength = std::min(name_.size(), sizeof address.sun_path - 1);
  std::memcpy(address.sun_path + 1, name_.data(), nameLength);
  const auto addressLength =
      static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + nameLength);

  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    reportPosixFailure("cannot create the single-instance socket", errno);
    return true;
  }
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), addressLength) != 0) {
    const int error = errno;
    ::close(fd);
    if (error == EADDRINUSE) {
      return askHolder(&address, addressLength);
    }
    reportPosixFailure("cannot take the single-instance name", error);
    return true;
  }
  if (::listen(fd, kWaitingRequests) != 0) {
    reportPosixFailure("cannot listen on the single-instance socket", errno);
  }
  listening_ = fd;
  if (!startTakingConnections()) {
    reportPosix("later starts cannot bring the window back");
  }
  return true;
}

bool InstanceGuardPosix::startTakingConnections() {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
    reportPosixFailure("cannot create the single-instance request pipe", errno);
    return false;
  }
  stop_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (stop_ < 0) {
    reportPosixFailure("cannot create the single-instance stop eventfd", errno);
    ::close(ends[0]);
    ::close(ends[1]);
    return false;
  }
  requestsReadEnd_ = ends[0];
  requestsWriteEnd_ = ends[1];
  taker_ = std::thread([this] { takeConnections(); });
  return true;
}

void InstanceGuardPosix::takeConnections() {
  std::int64_t lastPassedMs = nowMs() - kRequestPauseMs;
  bool held = false;
  for (;;) {
    const std::int64_t untilPassMs = lastPassedMs + kRequestPauseMs - nowMs();
    pollfd watched[2] = {{stop_, POLLIN, 0}, {listening_, POLLIN, 0}};
    const int timeoutMs = held ? static_cast<int>(std::max<std::int64_t>(untilPassMs, 0)) : -1;
    if (::poll(watched, 2, timeoutMs) < 0 && errno != EINTR) {
      reportPosixFailure("cannot wait for single-instance requests", errno);
      return;
    }
    if (watched[0].revents != 0) {
      return;
    }
    if (watched[1].revents != 0) {
      held = acceptWaiting() || held;
      pollfd stop{stop_, POLLIN, 0};
      if (::poll(&stop, 1, kBatchRestMs) > 0) {
        return;
      }
    }
    if (held && nowMs() - lastPassedMs >= kRequestPauseMs) {
      // The pipe only fills when the loop takes nothing, and then a request is waiting anyway.
      [[maybe_unused]] const ssize_t written = ::write(requestsWriteEnd_, "r", 1);
      lastPassedMs = nowMs();
      held = false;
    }
  }
}

bool InstanceGuardPosix::acceptWaiting() {
  bool asked = false;
  for (;;) {
    const int connection = ::accept4(listening_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) {
      return asked;
    }
    asked = isOurUser(peerUser(connection)) || asked;
    ::close(connection);
  }
}

bool InstanceGuardPosix::askHolder(const void* address, unsigned addressLength) {
  // Blocking, with a time limit: a copy of ours that is busy takes its requests within a pass or
  // two, so a full queue is waited for that long and no longer.
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    reportPosixFailure("cannot create the single-instance socket", errno);
    return true;
  }
  const timeval limit{0, kHolderWaitUs};
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  const int result = ::connect(fd, static_cast<const sockaddr*>(address), addressLength);
  const int error = result == 0 ? 0 : errno;
  const long holder = result == 0 ? peerUser(fd) : -1;
  ::close(fd);
  // Only a holder seen to run as our user is a copy of ours; one whose queue stays full, or that
  // cannot be reached, proves nothing and keeps nobody from starting.
  if (isOurUser(holder)) {
    return false;
  }
  if (error != 0) {
    reportPosixFailure(
        "the single-instance name is taken but its holder does not answer; starting without "
        "the guard",
        error);
  } else {
    reportPosix(
        "the single-instance name is held by a process of another user; starting without the "
        "guard");
  }
  return true;
}

bool InstanceGuardPosix::takeShowRequests() {
  if (requestsReadEnd_ < 0) {
    return false;
  }
  bool asked = false;
  char requests[64];
  while (::read(requestsReadEnd_, requests, sizeof requests) > 0) {
    asked = true;
  }
  return asked;
}

void InstanceGuardPosix::release() {
  if (taker_.joinable()) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(stop_, &one, sizeof one);
    taker_.join();
  }
  for (int* fd : {&listening_, &requestsReadEnd_, &requestsWriteEnd_, &stop_}) {
    if (*fd >= 0) {
      ::close(*fd);
      *fd = -1;
    }
  }
}
