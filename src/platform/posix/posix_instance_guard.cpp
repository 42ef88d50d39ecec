#include "platform/posix/posix_instance_guard.h"

#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string>

#include "platform/posix/posix_report.h"

namespace {

constexpr int kWaitingRequests = 4;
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

}  // namespace

InstanceGuardPosix::InstanceGuardPosix() : name_("Veltrad-" + std::to_string(::getuid())) {}

bool InstanceGuardPosix::acquire() {
  if (fd_ >= 0) {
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
  fd_ = fd;
  return true;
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
  bool asked = false;
  for (;;) {
    const int connection = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) {
      return asked;
    }
    asked = isOurUser(peerUser(connection)) || asked;
    ::close(connection);
  }
}

void InstanceGuardPosix::release() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
}
