#pragma once

#include <cstddef>
#include <cstdint>

#include "sensor/frame_parser.h"

class SerialPort;
class Sleeper;
class WakeSignal;
struct SensorLink;

// Milliseconds openPort waits after starting the reader, so that frames of a
// streaming device have arrived when the first zero is taken.
inline constexpr int kFirstZeroDelayMs = 500;

// Connects `link` to serial port `comID` (the comID setting), unless it is
// connected already: then nothing at all changes. Otherwise resets `link`,
// records the port number, opens the port, marks the link connected, sets the
// line, starts the one reader thread, waits kFirstZeroDelayMs and takes the
// first zero. When the port does not open, `link` stays freshly reset and not
// connected, and a later call may try again. The reader raises `frameArrived`
// whenever it has stored a frame counter, and once more when it finds the
// line gone, so the main loop runs its pass at once.
//
// The reader runs until the line is gone; it then sets `link.lineLost` and
// ends by itself, and closeLostPort lets go of the port. `link`, `port` and
// `frameArrived` must live until then (until the process ends while the
// device stays connected). Blocks the caller for the wait.
void openPort(SensorLink& link, std::int32_t comID, SerialPort& port, Sleeper& sleeper,
              WakeSignal& frameArrived);

// When the reader found the line gone: closes the port and marks `link` not
// connected, so that openPort may connect again (the reader no longer uses
// either). The values last received stay until then. Otherwise does nothing.
void closeLostPort(SensorLink& link);

// The reader thread's body: reads what the port holds in one go and hands the
// block to its own parser, which stores the values into the link; then
// raises `frameArrived` when a frame counter was among them.
class SerialReader {
 public:
  SerialReader(SerialPort& port, SensorLink& link, WakeSignal& frameArrived)
      : port_(port), link_(link), parser_(link), frameArrived_(frameArrived) {}

  // Reads until the line is gone, then marks the link's line lost.
  void run();

 private:
  // Bytes taken per read: a few frames of a fast device.
  static constexpr std::size_t kReadBlockSize = 512;

  SerialPort& port_;
  SensorLink& link_;
  FrameParser parser_;
  WakeSignal& frameArrived_;
};
