// The Windows serial port against a device that goes away and comes back: a pseudo-terminal
// behind the Wine prefix's COM link, which serial_replug.py replaces by a new one whenever this
// side asks for it. Without that script there is no device, and the test is skipped.

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <string>
#include <thread>

#include "platform/win32/win32_serial.h"

namespace {

using namespace std::chrono_literals;

constexpr int kCycles = 5;

enum class ReadEnd { kLineEnd, kFailed };

// Reads `port` until a line end or a failed read. A read that does neither in time would hang
// the whole run, so the process then ends with the failure.
ReadEnd readLineOrFailure(SerialPort& port) {
  auto reading = std::async(std::launch::async, [&port] {
    unsigned char byte = 0;
    while (port.read(&byte, 1) == 1) {
      if (byte == '\n') {
        return ReadEnd::kLineEnd;
      }
    }
    return ReadEnd::kFailed;
  });
  if (reading.wait_for(20s) != std::future_status::ready) {
    ADD_FAILURE() << "a read neither delivered a line nor failed";
    std::fflush(stdout);
    std::_Exit(1);
  }
  return reading.get();
}

bool openWithin(SerialPort& port, int number, std::chrono::seconds deadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (!port.open(number)) {
    if (std::chrono::steady_clock::now() > end) {
      return false;
    }
    std::this_thread::sleep_for(50ms);
  }
  return true;
}

DWORD handlesOfProcess() {
  DWORD count = 0;
  EXPECT_TRUE(GetProcessHandleCount(GetCurrentProcess(), &count));
  return count;
}

TEST(SerialPortWin32Replug, LostDeviceFailsTheReadAndTheNextOneOpensOnTheSamePort) {
  const char* const folder = std::getenv("VELTRAD_REPLUG_FOLDER");
  if (folder == nullptr) {
    GTEST_SKIP() << "needs the device of serial_replug.py";
  }
  const int number = std::atoi(std::getenv("VELTRAD_REPLUG_PORT"));
  SerialPortWin32 port;
  DWORD handlesAfterFirstCycle = 0;
  for (int cycle = 0; cycle < kCycles; ++cycle) {
    SCOPED_TRACE(cycle);
    ASSERT_TRUE(openWithin(port, number, 20s));
    port.configureLine();
    ASSERT_EQ(readLineOrFailure(port), ReadEnd::kLineEnd) << "frames flow";

    // Pulled out: what was already sent may still be read, then the read fails for good.
    std::ofstream(std::string(folder) + "/unplug-" + std::to_string(cycle)).close();
    int lines = 0;
    while (readLineOrFailure(port) == ReadEnd::kLineEnd) {
      ASSERT_LT(++lines, 1000) << "the reads never fail";
    }
    port.close();
    if (cycle == 0) {
      handlesAfterFirstCycle = handlesOfProcess();
    } else {
      EXPECT_EQ(handlesOfProcess(), handlesAfterFirstCycle);
    }
  }
}

}  // namespace
