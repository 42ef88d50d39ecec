#pragma once

#include <string>

#include "platform/serial_port.h"

// A serial port on a POSIX terminal device. Port n is the first that exists of
// "com<n>" in the working folder (a link to any serial device or
// pseudo-terminal), /dev/ttyUSB<n> and /dev/ttyACM<n>; anything that is not a
// terminal is refused. The device is held exclusively (an advisory lock and
// the terminal's exclusive mode) until it is closed or this object is
// destroyed, neither of which may happen while a reader still uses it.
class SerialPortPosix final : public SerialPort {
 public:
  SerialPortPosix() = default;
  SerialPortPosix(const SerialPortPosix&) = delete;
  SerialPortPosix& operator=(const SerialPortPosix&) = delete;
  ~SerialPortPosix() override;

  bool open(int portNumber) override;
  std::string openFailure() const override { return lastOpenFailure_; }
  void configureLine() override;
  // Everything the terminal holds, up to `capacity`, in one read.
  std::size_t read(unsigned char* buffer, std::size_t capacity) override;
  void close() override;

 private:
  // A port that stays missing or busy fails every reconnection attempt; a
  // failure is reported when it differs from the last one, not on each try.
  void reportOpenFailure(const std::string& failure);

  int fd_ = -1;
  std::string lastOpenFailure_;
};
