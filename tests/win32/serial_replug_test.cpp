// The Windows serial port against a device that goes away and comes back: a pseudo-terminal
// behind the Wine prefix's COM link, which serial_replug.py fills with bursts of frames and
// replaces by a new one whenever this side asks for it. Without that script there is no device,
// and the tests are skipped.

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/wake_signal.h"
#include "platform/win32/win32_serial.h"
#include "sensor/frame_parser.h"
#include "sensor/sensor_link.h"
#include "sensor/serial_reader.h"
#include "wait_until.h"

namespace {

// The device script and Wine answer slowly on a busy machine.
bool waitForDevice(const std::function<bool()>& condition) {
  return waitUntil(condition, std::chrono::seconds(20));
}

using namespace std::chrono_literals;

constexpr int kCycles = 5;

// Waits for `work`. Work that does not end in time would hang the whole run, so the process
// then ends with the failure.
template <class T>
T resultWithin(std::future<T>& work, const char* failure) {
  if (work.wait_for(20s) != std::future_status::ready) {
    ADD_FAILURE() << failure;
    std::fflush(stdout);
    std::_Exit(1);
  }
  return work.get();
}

enum class ReadEnd { kLineEnd, kFailed };

// Reads `port` until a line end or a failed read.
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
  return resultWithin(reading, "a read neither delivered a line nor failed");
}

// The port of serial_replug.py's device.
class SerialPortWin32Replug : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::getenv("VELTRAD_REPLUG_FOLDER");
    if (folder_ == nullptr) {
      GTEST_SKIP() << "needs the device of serial_replug.py";
    }
    number_ = std::atoi(std::getenv("VELTRAD_REPLUG_PORT"));
  }

  // Asks serial_replug.py to pull the device out.
  void unplug() { std::ofstream(std::string(folder_) + "/unplug").close(); }

  const char* folder_ = nullptr;
  int number_ = 0;
};

DWORD handlesOfProcess() {
  DWORD count = 0;
  EXPECT_TRUE(GetProcessHandleCount(GetCurrentProcess(), &count));
  return count;
}

TEST_F(SerialPortWin32Replug, LostDeviceFailsTheReadAndTheNextOneOpensOnTheSamePort) {
  SerialPortWin32 port;
  DWORD handlesAfterFirstCycle = 0;
  for (int cycle = 0; cycle < kCycles; ++cycle) {
    SCOPED_TRACE(cycle);
    ASSERT_TRUE(waitForDevice([&] { return port.open(number_); }));
    port.configureLine();
    ASSERT_EQ(readLineOrFailure(port), ReadEnd::kLineEnd) << "frames flow";

    // Pulled out: what was already sent may still be read, then the read fails for good.
    unplug();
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

// Passes a real port's reads through, counting them and keeping every byte they delivered.
class RecordingPort final : public SerialPort {
 public:
  explicit RecordingPort(SerialPort& port) : port_(port) {}

  bool open(int portNumber) override { return port_.open(portNumber); }
  std::string openFailure() const override { return port_.openFailure(); }
  void configureLine() override { port_.configureLine(); }
  std::size_t read(unsigned char* buffer, std::size_t capacity) override {
    const std::size_t count = port_.read(buffer, capacity);
    const std::lock_guard lock(mutex_);
    reads_ += count > 0 ? 1 : 0;
    bytes_.insert(bytes_.end(), buffer, buffer + count);
    return count;
  }
  void close() override { port_.close(); }

  std::size_t reads() {
    const std::lock_guard lock(mutex_);
    return reads_;
  }
  std::vector<unsigned char> bytes() {
    const std::lock_guard lock(mutex_);
    return bytes_;
  }
  std::size_t lineEnds() {
    const std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(std::count(bytes_.begin(), bytes_.end(), '\n'));
  }

 private:
  SerialPort& port_;
  std::mutex mutex_;
  std::size_t reads_ = 0;
  std::vector<unsigned char> bytes_;
};

class IgnoredWake : public WakeSignal {
 public:
  void raise() override {}
};

// The nine stored values as bit patterns, so that equal means identical.
std::vector<std::uint32_t> storedValues(const SensorLink& link) {
  std::vector<std::uint32_t> values;
  for (const auto& value : link.rawValue) {
    values.push_back(std::bit_cast<std::uint32_t>(value.load()));
  }
  values.push_back(std::bit_cast<std::uint32_t>(link.frameCounter.load()));
  return values;
}

// The reader on the real port: bursts, the values stored from them, and the end when the device
// is pulled out.
TEST_F(SerialPortWin32Replug, ReaderTakesBurstsInFewReadsAndStoresWhatByteByByteReadingWould) {
  SerialPortWin32 port;
  ASSERT_TRUE(waitForDevice([&] { return port.open(number_); }));
  port.configureLine();
  RecordingPort recording(port);
  SensorLink link;
  IgnoredWake wake;
  auto reader = std::async(std::launch::async, [&] { SerialReader(recording, link, wake).run(); });

  // Well beyond what the device left while the port was closed: most lines come in bursts.
  const bool burstsRead = waitForDevice([&] { return recording.lineEnds() >= 400; });
  testing::internal::CaptureStderr();
  unplug();
  resultWithin(reader, "the reader went on after the device was pulled out");
  const std::string reported = testing::internal::GetCapturedStderr();
  port.close();
  ASSERT_TRUE(burstsRead);
  EXPECT_EQ(link.lineLost.load(), 1);
  EXPECT_EQ(reported.rfind("win32: serial port read failed: ", 0), 0u) << reported;
  EXPECT_EQ(std::count(reported.begin(), reported.end(), '\n'), 1) << reported;

  const std::vector<unsigned char> bytes = recording.bytes();
  const std::size_t reads = recording.reads();
  std::printf("%zu bytes in %zu reads\n", bytes.size(), reads);
  EXPECT_GT(bytes.size(), reads * 8) << "bursts come in few reads";

  SensorLink byteByByte;
  FrameParser parser(byteByByte);
  for (const unsigned char byte : bytes) {
    parser.feed(byte);
  }
  EXPECT_EQ(storedValues(link), storedValues(byteByByte));
}

}  // namespace
