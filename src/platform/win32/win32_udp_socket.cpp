#include "platform/win32/win32_udp_socket.h"

#include <winsock2.h>

#include <string>

#include "platform/win32/win32_text.h"

static_assert(sizeof(SOCKET) == sizeof(std::uintptr_t));

bool UdpSocketWin32::startSockets() {
  close();
  WSADATA data{};
  const int error = WSAStartup(MAKEWORD(2, 0), &data);
  if (error != 0) {
    reportWin32Failure("cannot start Windows Sockets", static_cast<unsigned long>(error));
    return false;
  }
  started_ = true;
  return true;
}

bool UdpSocketWin32::create(const std::string& purpose, bool bindToLoopback) {
  const SOCKET created = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  if (created == INVALID_SOCKET) {
    reportWin32Failure("cannot create the " + purpose + " socket",
                       static_cast<unsigned long>(WSAGetLastError()));
    close();
    return false;
  }
  socket_ = created;
  purpose_ = purpose;
  sendFailureReported_ = false;
  if (bindToLoopback) {
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(created, reinterpret_cast<const sockaddr*>(&local), sizeof local) == SOCKET_ERROR) {
      reportWin32Failure("cannot bind the " + purpose + " socket to 127.0.0.1",
                         static_cast<unsigned long>(WSAGetLastError()));
      close();
      return false;
    }
  }
  return true;
}

bool UdpSocketWin32::isOpen() const {
  return socket_ != INVALID_SOCKET;
}

void UdpSocketWin32::sendTo(std::uint32_t address, std::uint16_t port,
                            std::span<const char> bytes) {
  if (socket_ == INVALID_SOCKET) {
    return;
  }
  sockaddr_in destination{};
  destination.sin_family = AF_INET;
  destination.sin_port = htons(port);
  destination.sin_addr.s_addr = address;
  const int sent =
      ::sendto(static_cast<SOCKET>(socket_), bytes.data(), static_cast<int>(bytes.size()), 0,
               reinterpret_cast<const sockaddr*>(&destination), sizeof destination);
  if (sent == SOCKET_ERROR && !sendFailureReported_) {
    sendFailureReported_ = true;
    const std::uint32_t host = ntohl(address);
    reportWin32Failure("cannot send " + purpose_ + " to " + std::to_string(host >> 24) + "." +
                           std::to_string((host >> 16) & 0xff) + "." +
                           std::to_string((host >> 8) & 0xff) + "." + std::to_string(host & 0xff) +
                           ":" + std::to_string(port),
                       static_cast<unsigned long>(WSAGetLastError()));
  }
}

void UdpSocketWin32::close() {
  if (socket_ != INVALID_SOCKET) {
    closesocket(static_cast<SOCKET>(socket_));
    socket_ = INVALID_SOCKET;
  }
  if (started_) {
    WSACleanup();
    started_ = false;
  }
}
