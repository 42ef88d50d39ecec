#pragma once

#include <cstddef>
#include <string>

// A serial line to the walking platform. Opened by the main thread, then read
// by the reader thread until the line is gone; closed by the main thread once
// that reader has ended, and may then be opened again.
class SerialPort {
 public:
  virtual ~SerialPort() = default;

  // Opens port `portNumber` for this program alone. False when the port is
  // missing, is not a serial device, is held by another program or refused;
  // the port stays closed then.
  virtual bool open(int portNumber) = 0;

  // Why the last open failed, in words for the user of the panel and the tray ("COM3 is in use
  // by another program"); empty after an open succeeded, and before the first.
  virtual std::string openFailure() const = 0;

  // Sets the open line to 115200 baud, 8 data bits, no parity, one stop bit,
  // no flow control, with DTR and RTS off. A failure leaves the line as it was;
  // the backend reports it, the caller goes on.
  virtual void configureLine() = 0;

  // Waits, without using the processor, until at least one byte arrives, then
  // stores up to `capacity` bytes that have arrived into `buffer`, in order,
  // and returns their count. 0 when the line is gone (the device was removed,
  // its other end closed, the read failed): no later read would deliver a
  // byte, so the reader stops. Called from the reader thread only.
  virtual std::size_t read(unsigned char* buffer, std::size_t capacity) = 0;

  // Lets the port go, so that it can be opened again (by this program or
  // another). Only while no reader uses it; nothing happens when it is closed.
  virtual void close() = 0;
};
