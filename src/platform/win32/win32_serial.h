#pragma once

#include "platform/serial_port.h"

// A COM port ("\\.\COM<n>"), opened exclusively for overlapped reads. The handle is held until
// it is closed or this object is destroyed, neither of which may happen while a reader still
// uses it.
class SerialPortWin32 final : public SerialPort {
 public:
  SerialPortWin32() = default;
  SerialPortWin32(const SerialPortWin32&) = delete;
  SerialPortWin32& operator=(const SerialPortWin32&) = delete;
  ~SerialPortWin32() override;

  bool open(int portNumber) override;
  void configureLine() override;
  // Starts one-byte reads and waits for each on an event of the calling thread, until one
  // delivers a byte or fails: the driver's time-outs are left as they are, and with them a longer
  // read could wait for its whole count. A read that ends without a byte (the time-outs) is
  // followed by the next at once.
  std::size_t read(unsigned char* buffer, std::size_t capacity) override;
  void close() override;

 private:
  void* handle_ = nullptr;  // the port's HANDLE; null while closed
};
