#include "platform/posix/posix_datagram.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <string>

#include "platform/posix/posix_report.h"

namespace {

sockaddr_in loopbackAddress(std::uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

}  // namespace

void DatagramSenderPosix::open() {
  close();
  fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) {
    reportPosixFailure("cannot create the telemetry socket", errno);
  }
  // Bound to the loopback address before the first send, so the socket never listens on every
  // interface (the kernel would bind it to 0.0.0.0).
  const sockaddr_in local = loopbackAddress(0);
  if (fd_ >= 0 && ::bind(fd_, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
    reportPosixFailure("cannot bind the telemetry socket to 127.0.0.1", errno);
  }
  sendFailureReported_ = false;
}

void DatagramSenderPosix::send(std::span<const char> bytes) {
  if (fd_ < 0) {
    return;
  }
  const sockaddr_in destination = loopbackAddress(port_);
  const ssize_t sent =
      ::sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&destination),
               sizeof destination);
  if (sent < 0 && !sendFailureReported_) {
    sendFailureReported_ = true;
    reportPosixFailure("cannot send to 127.0.0.1:" + std::to_string(port_), errno);
  }
}

void DatagramSenderPosix::close() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

DatagramReceiverPosix::~DatagramReceiverPosix() {
  if (fd_ >= 0) {
    ::close(fd_);
  }
}

DatagramReceiver::BindResult DatagramReceiverPosix::bind(std::uint16_t port) {
  assert(fd_ < 0);
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    reportPosixFailure("cannot create a socket", errno);
    return BindResult::kFailed;
  }
  const sockaddr_in address = loopbackAddress(port);
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    const int error = errno;
    ::close(fd);
    if (error == EADDRINUSE) {
      return BindResult::kInUse;
    }
    reportPosixFailure("cannot bind 127.0.0.1:" + std::to_string(port), error);
    return BindResult::kFailed;
  }
  sockaddr_in bound{};
  socklen_t length = sizeof bound;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length);
  boundPort_ = ntohs(bound.sin_port);
  fd_ = fd;
  return BindResult::kBound;
}

std::optional<std::size_t> DatagramReceiverPosix::receive(std::span<char> buffer) {
  assert(fd_ >= 0);
  for (;;) {
    // MSG_TRUNC makes the result the datagram's full length even when cut.
    const ssize_t length = ::recv(fd_, buffer.data(), buffer.size(), MSG_TRUNC);
    if (length >= 0) {
      return static_cast<std::size_t>(length);
    }
    if (errno == EINTR) {
      continue;
    }
    if (!receiveFailureReported_) {
      receiveFailureReported_ = true;
      reportPosixFailure("cannot receive", errno);
    }
    return std::nullopt;
  }
}
