#pragma once

#include <cstddef>

// A serial line to the walking platform. Opened once, then read by the reader
// thread for the rest of the run; it is never closed.
class SerialPort {
 public:
  virtual ~SerialPort() = default;

  // Opens port `portNumber` for this program alone. False when the port is
  // missing, held by another program or refused; the port stays closed then.
  virtual bool open(int portNumber) = 0;

  // Sets the open line to 115200 baud, 8 data bits, no parity, one stop bit,
  // no flow control, with DTR and RTS off. A failure leaves the line as it was;
  // the backend reports it, the caller goes on.
  virtual void configureLine() = 0;

  // Waits, without using the processor, until at least one byte arrives, then
  // stores up to `capacity` bytes that have arrived into `buffer`, in order,
  // and returns their count. 0 when the port failed or its other end went
  // away; the caller decides when to try again. Called from the reader thread
  // only.
  virtual std::size_t read(unsigned char* buffer, std::size_t capacity) = 0;
};
