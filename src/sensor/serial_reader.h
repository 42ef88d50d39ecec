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
// Milliseconds the reader waits after a failed read, so that a dead line does
// not keep a processor core busy.
inline constexpr int kReadRetryDelayMs = 50;

// Connects `link` to serial port `comID` (the comID setting), unless it is
// connected already: then nothing at all changes. Otherwise resets `link`,
// records the port number, opens the port, marks the link connected, sets the
// line, starts the one reader thread, waits kFirstZeroDelayMs and takes the
// first zero. When the port does not open, `link` stays freshly reset and not
// connected, and a later call may try again. The reader raises `frameArrived`
// whenever it has stored a frame counter, so the main loop runs its pass on
// the new frame at once.
//
// The reader thread is detached: it has no way out and ends with the process.
// So `link`, `port`, `sleeper` and `frameArrived` must live until the process
// ends, as the process-wide records and the platform services do. Blocks the
// caller for the wait.
void openPort(SensorLink& link, std::int32_t comID, SerialPort& port, Sleeper& sleeper,
              WakeSignal& frameArrived);

// The reader thread's body: reads what the port holds in one go and hands it
// byte by byte to its own parser, which stores the values into the link; then
// raises `frameArrived` when a frame counter was among them. Touches nothing
// else.
class SerialReader {
 public:
  SerialReader(SerialPort& port, SensorLink& link, Sleeper& sleeper, WakeSignal& frameArrived)
      : port_(port), parser_(link), sleeper_(sleeper), frameArrived_(frameArrived) {}

  // Reads for as long as the process lives. After a failed read (a broken or
  // closed line) it waits kReadRetryDelayMs before trying again.
  [[noreturn]] void run();

 private:
  // Bytes taken per read: a few frames of a fast device.
  static constexpr std::size_t kReadBlockSize = 512;

  SerialPort& port_;
  FrameParser parser_;
  Sleeper& sleeper_;
  WakeSignal& frameArrived_;
};
