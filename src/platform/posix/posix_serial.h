#pragma once

#include "platform/serial_port.h"

// A serial port on a POSIX terminal device. Port n is the first that exists of
// "com<n>" in the working folder (a link to any serial device or
// pseudo-terminal), /dev/ttyUSB<n> and /dev/ttyACM<n>. The device is held
// exclusively (an advisory lock and the terminal's exclusive mode) until this
// object is destroyed, which must not happen while a reader still uses it.
class SerialPortPosix final : public SerialPort {
 public:
  SerialPortPosix() = default;
  SerialPortPosix(const SerialPortPosix&) = delete;
  SerialPortPosix& operator=(const SerialPortPosix&) = delete;
  ~SerialPortPosix() override;

  bool open(int portNumber) override;
  void configureLine() override;
  // Everything the terminal holds, up to `capacity`, in one read.
  std::size_t read(unsigned char* buffer, std::size_t capacity) override;

 private:
  int fd_ = -1;
  // A dead line fails every read; the first failure is reported, not each one.
  bool readFailureReported_ = false;
};
