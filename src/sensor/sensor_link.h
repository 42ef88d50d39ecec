#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <thread>

#include "sensor/stream_tap.h"

class SerialPort;

// The raw-sample record shared by the serial reader thread and the main
// thread. The reader thread stores each value as soon as its token ends; the
// main thread reads them at any moment. Every shared field is a single 32-bit
// value accessed whole (relaxed atomics), so a reader sees the old or the new
// value of each field, and one pass may combine fields of two frames.
struct SensorLink {
  static constexpr int kFieldCount = 8;  // device fields 0 to 7 carry readings

  // 1 while the serial port is open: from a successful openPort until
  // closeLostPort lets go of a lost line.
  std::atomic<std::uint8_t> connected{0};
  // 1 once the reader found the line gone (device removed, read failed); the
  // reader touches nothing after setting it (release), so the main thread may
  // then close the port (acquire). Written by the reader.
  std::atomic<std::uint8_t> lineLost{0};
  // Port number of the last open attempt; -1 before any.
  std::int32_t portNumber = -1;
  // The open serial port; null when none. Set before the reader thread
  // starts and not changed until it has ended.
  SerialPort* portHandle = nullptr;
  // Last value received in device fields 0 to 7, in device units.
  std::array<std::atomic<float>, kFieldCount> rawValue{};
  // Last value received in device field 8: the device's running frame number.
  std::atomic<float> frameCounter{0.0f};
  // 1 once the reader has stored a whole frame since the last reset; set
  // (release) after the frame's values, so a thread that sees it (acquire)
  // sees values of a frame, never the reset ones.
  std::atomic<std::uint8_t> frameReceived{0};
  // Tare of each raw value, in device-field order. Main thread only.
  std::array<float, kFieldCount> zeroOffset{};
  // True once captureZero took the zero from a frame the device sent, rather
  // than from the reset values of a silent line. Main thread only.
  bool zeroOnFrame = false;
  // The reader thread of the open port, once started: its identifier. It
  // runs until its line is gone; written on the main thread only.
  std::thread::id readerThreadId{};
  // What the reader read, handed on to a recording while one runs. Outlives every reader, as
  // the link does; reset leaves it alone.
  StreamTap tap;

  SensorLink() { reset(); }

  // Back to the state before any port was opened.
  void reset();

  // While connected, copies the raw values into the zero offsets.
  void captureZero();
};

// The process-wide instance, created on first use and never freed.
SensorLink& getSensorLink();
