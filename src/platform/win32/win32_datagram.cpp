#include "platform/win32/win32_datagram.h"

#include <winsock2.h>
// After winsock2.h, which must come before windows.h.
#include <ws2tcpip.h>

#include <string>

#include "platform/win32/win32_text.h"

static_assert(sizeof(SOCKET) == sizeof(std::uintptr_t));

void DatagramSenderWin32::open() {
  close();
  WSADATA data{};
  const int error = WSAStartup(MAKEWORD(2, 0), &data);
  if (error != 0) {
    reportWin32Failure("cannot start Windows Sockets", static_cast<unsigned long>(error));
    return;
  }
  started_ = true;
  const SOCKET created = ::socket(AF_INET, SOCK_DGRAM, 0);
  if (created == INVALID_SOCKET) {
    reportWin32Failure("cannot create the telemetry socket",
                       static_cast<unsigned long>(WSAGetLastError()));
  }
  socket_ = created;
  sendFailureReported_ = false;
  // Bound to the loopback address before the first send, so the socket never listens on every
  // interface (the system would bind it to 0.0.0.0).
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (created != INVALID_SOCKET &&
      ::bind(created, reinterpret_cast<const sockaddr*>(&local), sizeof local) == SOCKET_ERROR) {
    reportWin32Failure("cannot bind the telemetry socket to 127.0.0.1",
                       static_cast<unsigned long>(WSAGetLastError()));
  }
}

void DatagramSenderWin32::send(std::span<const char> bytes) {
  if (socket_ == INVALID_SOCKET) {
    return;
  }
  sockaddr_in destination{};
  destination.sin_family = AF_INET;
  destination.sin_port = htons(port_);
  inet_pton(AF_INET, "127.0.0.1", &destination.sin_addr);
  const int sent =
      ::sendto(static_cast<SOCKET>(socket_), bytes.data(), static_cast<int>(bytes.size()), 0,
               reinterpret_cast<const sockaddr*>(&destination), sizeof destination);
  if (sent == SOCKET_ERROR && !sendFailureReported_) {
    sendFailureReported_ = true;
    reportWin32Failure("cannot send to 127.0.0.1:" + std::to_string(port_),
                       static_cast<unsigned long>(WSAGetLastError()));
  }
}

void DatagramSenderWin32::close() {
  if (socket_ != INVALID_SOCKET) {
    closesocket(static_cast<SOCKET>(socket_));
    socket_ = INVALID_SOCKET;
  }
  if (started_) {
    WSACleanup();
    started_ = false;
  }
}
