#include "platform/win32/win32_datagram.h"

#include <winsock2.h>

void DatagramSenderWin32::open() {
  if (socket_.startSockets()) {
    socket_.create("telemetry", true);
  }
}

void DatagramSenderWin32::send(std::span<const char> bytes) {
  socket_.sendTo(htonl(INADDR_LOOPBACK), port_, bytes);
}

void DatagramSenderWin32::close() {
  socket_.close();
}
