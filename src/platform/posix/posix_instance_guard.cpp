#include "platform/posix/posix_instance_guard.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string>

#include "platform/posix/posix_report.h"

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

  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    reportPosixFailure("cannot create the single-instance socket", errno);
    return true;
  }
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), addressLength) != 0) {
    const int error = errno;
    ::close(fd);
    if (error == EADDRINUSE) {
      return false;
    }
    reportPosixFailure("cannot take the single-instance name", error);
    return true;
  }
  fd_ = fd;
  return true;
}

void InstanceGuardPosix::release() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
}
