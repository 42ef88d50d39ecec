#pragma once

#include "platform/serial_port.h"

// A COM port ("\\.\COM<n>"), opened exclusively for overlapped reads. The handle is held until
// this object is destroyed, which must not happen while a reader still uses it.
class SerialPortWin32 final : public SerialPort {
 public:
  SerialPortWin32() = default;
  SerialPortWin32(const SerialPortWin32&) = delete;
  SerialPortWin32& operator=(const SerialPortWin32&) = delete;
  ~SerialPortWin32() override;

  bool open(int portNumber) override;
  void configureLine() override;
  // Starts a one-byte read and waits for it on an event of the calling thread: the driver's
  // time-outs are left as they are, and with them a longer read could wait for its whole
  // count. A read that ends without a byte (the time-outs) counts as a failed read.
  std::size_t read(unsigned char* buffer, std::size_t capacity) override;

 private:
  void* handle_ = nullptr;  // the port's HANDLE; null while closed
  // A dead line fails every read; the first failure is reported, not each one.
  bool readFailureReported_ = false;
};
