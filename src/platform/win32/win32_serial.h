#pragma once

#include <string>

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
  std::string openFailure() const override { return openFailure_; }
  void configureLine() override;
  // Waits on a one-byte read (on an event of the calling thread) until it delivers a byte or
  // fails, then takes at once what else the driver holds, as far as `capacity` allows: the
  // driver's time-outs are left as they are, and with them a read of more than the driver holds
  // could wait for its whole count. A read that ends without a byte (the time-outs) is followed
  // by the next at once. Once a read failed, every later one returns 0 without reading.
  std::size_t read(unsigned char* buffer, std::size_t capacity) override;
  void close() override;

 private:
  // Reports the failed read and marks the line gone.
  void lostLine(unsigned long error);

  // Keeps why an open failed; reports it when it differs from the last report, so that a port
  // that stays missing or busy is not reported on each reconnection attempt.
  void openFailed(const std::string& failure, unsigned long error);

  void* handle_ = nullptr;  // the port's HANDLE; null while closed
  std::string openFailure_;
  bool lineGone_ = false;  // a read failed since the port was opened
};
