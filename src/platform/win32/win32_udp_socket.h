#pragma once

#include <cstdint>
#include <span>
#include <string>

// An IPv4 datagram socket for the senders, with Windows Sockets 2.0 started while it is open.
// A socket that sends to a loopback address is bound to 127.0.0.1 first: left unbound, the
// system would bind it to 0.0.0.0 on the first send and it would listen on every interface.
class UdpSocketWin32 {
 public:
  UdpSocketWin32() = default;
  UdpSocketWin32(const UdpSocketWin32&) = delete;
  UdpSocketWin32& operator=(const UdpSocketWin32&) = delete;
  ~UdpSocketWin32() { close(); }

  // Starts Windows Sockets, which host name lookups need too; false, reported, when it cannot.
  bool startSockets();
  // Creates the socket, once the sockets started; `purpose` names it in the reports ("OSC").
  // False, reported and closed again, when it cannot be made or bound.
  bool create(const std::string& purpose, bool bindToLoopback);
  bool isOpen() const;

  // Sends `bytes` to `address` (IPv4, network byte order):`port`. Sends fail alike on every
  // pass, so only the first failure since the socket was made is reported.
  void sendTo(std::uint32_t address, std::uint16_t port, std::span<const char> bytes);

  // Closes the socket and ends Windows Sockets, as far as they were started.
  void close();

 private:
  bool started_ = false;                        // Windows Sockets started by startSockets
  std::uintptr_t socket_ = ~std::uintptr_t{0};  // a SOCKET; INVALID_SOCKET while closed
  std::string purpose_;
  bool sendFailureReported_ = false;
};
