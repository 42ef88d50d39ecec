#include "platform/win32/win32_osc_sender.h"

#include <winsock2.h>
// After winsock2.h, which must come before windows.h.
#include <ws2tcpip.h>

#include "output/osc_message.h"
#include "platform/win32/win32_text.h"

static_assert(sizeof(SOCKET) == sizeof(std::uintptr_t));

namespace {

constexpr std::uint8_t kLoopbackNetwork = 127;  // 127.0.0.0/8

bool isLoopback(const in_addr& address) {
  return (ntohl(address.s_addr) >> 24) == kLoopbackNetwork;
}

}  // namespace

bool OscSenderWin32::open(const std::string& host, std::uint16_t port) {
  close();
  where_ = host + ":" + std::to_string(port);
  WSADATA data{};
  const int error = WSAStartup(MAKEWORD(2, 0), &data);
  if (error != 0) {
    reportWin32Failure("cannot start Windows Sockets", static_cast<unsigned long>(error));
    return false;
  }
  started_ = true;

  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  hints.ai_protocol = IPPROTO_UDP;
  addrinfo* found = nullptr;
  const int lookup = getaddrinfo(host.c_str(), nullptr, &hints, &found);
  if (lookup != 0 || found == nullptr) {
    reportWin32Failure("cannot find an IPv4 address for the OSC host " + host,
                       static_cast<unsigned long>(lookup));
    close();
    return false;
  }
  const in_addr destination = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
  freeaddrinfo(found);
  destinationAddress_ = destination.s_addr;
  destinationPort_ = port;

  const SOCKET created = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  if (created == INVALID_SOCKET) {
    reportWin32Failure("cannot create the OSC socket",
                       static_cast<unsigned long>(WSAGetLastError()));
    close();
    return false;
  }
  socket_ = created;
  // Left unbound, the system would bind the socket to 0.0.0.0 on the first send. Another host is
  // reached through whichever interface the system picks.
  if (isLoopback(destination)) {
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(created, reinterpret_cast<const sockaddr*>(&local), sizeof local) == SOCKET_ERROR) {
      reportWin32Failure("cannot bind the OSC socket to 127.0.0.1",
                         static_cast<unsigned long>(WSAGetLastError()));
      close();
      return false;
    }
  }
  sendFailureReported_ = false;
  refusalReported_ = false;
  return true;
}

void OscSenderWin32::sendFloat(std::string_view address, float value) {
  if (socket_ == INVALID_SOCKET) {
    return;
  }
  const auto message = oscFloatMessage(address, value);
  if (!message) {
    if (!refusalReported_) {
      refusalReported_ = true;
      reportWin32("not sending " + std::string(address) + " to " + where_ +
                  ": the value is not a finite number");
    }
    return;
  }
  sockaddr_in destination{};
  destination.sin_family = AF_INET;
  destination.sin_port = htons(destinationPort_);
  destination.sin_addr.s_addr = destinationAddress_;
  const int sent =
      ::sendto(static_cast<SOCKET>(socket_), message->data(), static_cast<int>(message->size()), 0,
               reinterpret_cast<const sockaddr*>(&destination), sizeof destination);
  if (sent == SOCKET_ERROR && !sendFailureReported_) {
    sendFailureReported_ = true;
    reportWin32Failure("cannot send OSC to " + where_,
                       static_cast<unsigned long>(WSAGetLastError()));
  }
}

void OscSenderWin32::close() {
  if (socket_ != INVALID_SOCKET) {
    closesocket(static_cast<SOCKET>(socket_));
    socket_ = INVALID_SOCKET;
  }
  if (started_) {
    WSACleanup();
    started_ = false;
  }
}
