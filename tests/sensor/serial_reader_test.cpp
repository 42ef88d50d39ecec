// openPort and the reader thread on a real pseudo-terminal, linked as comN in
// a temporary working folder, the way a user links a serial device.

#include "sensor/serial_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <stdlib.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <thread>

#include "platform/posix/posix_serial.h"
#include "platform/sleeper.h"
#include "platform/wake_signal.h"
#include "sensor/sensor_link.h"

namespace {

using namespace std::chrono_literals;

// The device end of a pseudo-terminal; the program opens the other end.
class PseudoTerminal {
 public:
  PseudoTerminal() {
    device_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    EXPECT_GE(device_, 0);
    EXPECT_EQ(::grantpt(device_), 0);
    EXPECT_EQ(::unlockpt(device_), 0);
    programEnd_ = ::ptsname(device_);
  }
  ~PseudoTerminal() { hangUp(); }

  const std::string& programEnd() const { return programEnd_; }
  int device() const { return device_; }

  void write(std::string_view bytes) {
    ASSERT_EQ(::write(device_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  // The device goes away, as when a cable is pulled.
  void hangUp() {
    if (device_ >= 0) {
      ::close(device_);
      device_ = -1;
    }
  }

 private:
  int device_ = -1;
  std::string programEnd_;
};

// openPort's wait for the first zero runs `duringFirstZeroWait` instead of
// sleeping; sleeps on other threads (the reader's back-off) are real.
class ScriptedSleeper : public Sleeper {
 public:
  void sleepMilliseconds(int milliseconds) override {
    if (std::this_thread::get_id() != owner_) {
      std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
      return;
    }
    lastWait = milliseconds;
    ++waits;
    if (duringFirstZeroWait) {
      duringFirstZeroWait();
    }
  }

  std::function<void()> duringFirstZeroWait;
  int waits = 0;
  int lastWait = 0;

 private:
  const std::thread::id owner_ = std::this_thread::get_id();
};

// Counts the reader's wake-ups of the main loop.
class CountingWake : public WakeSignal {
 public:
  void raise() override { ++raises; }
  std::atomic<int> raises{0};
};

// The reader thread never ends, so whatever it uses must never be freed.
template <class T>
T& keptForTheProcess() {
  return *new T();
}

// Polls `condition` until it holds or a generous deadline passes.
bool eventually(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) {
      return false;
    }
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

std::size_t threadsInProcess() {
  return static_cast<std::size_t>(
      std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                    std::filesystem::directory_iterator()));
}

std::chrono::nanoseconds cpuTimeOf(std::thread::native_handle_type thread) {
  clockid_t clock{};
  EXPECT_EQ(::pthread_getcpuclockid(thread, &clock), 0);
  timespec now{};
  ::clock_gettime(clock, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

float counterOf(const SensorLink& link) {
  return link.frameCounter.load(std::memory_order_relaxed);
}

float rawOf(const SensorLink& link, int field) {
  return link.rawValue[field].load(std::memory_order_relaxed);
}

// Each test runs in a fresh temporary working folder, where comN links live.
class OpenPort : public ::testing::Test {
 protected:
  void SetUp() override {
    previousFolder_ = std::filesystem::current_path();
    std::string pattern =
        (std::filesystem::temp_directory_path() / "veltrad-serial-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    std::filesystem::current_path(folder_);
  }

  void TearDown() override {
    std::filesystem::current_path(previousFolder_);
    std::filesystem::remove_all(folder_);
  }

  static void linkAsCom(int number, const PseudoTerminal& terminal) {
    std::filesystem::create_symlink(terminal.programEnd(), "com" + std::to_string(number));
  }

 private:
  std::filesystem::path previousFolder_;
  std::filesystem::path folder_;
};

TEST_F(OpenPort, ConnectsConfiguresReadsAndTakesTheFirstZeroFromFramesOfTheWait) {
  PseudoTerminal terminal;
  linkAsCom(3, terminal);
  auto& link = keptForTheProcess<SensorLink>();
  auto& port = keptForTheProcess<SerialPortPosix>();
  auto& sleeper = keptForTheProcess<ScriptedSleeper>();
  auto& wake = keptForTheProcess<CountingWake>();
  // A device already streaming: its frames arrive while openPort waits.
  sleeper.duringFirstZeroWait = [&] {
    terminal.write("!1,2,3,4,5,6,7,8,100\r\n!11,12,13,14,15,16,17,18,101\r\n");
    EXPECT_TRUE(eventually([&] { return counterOf(link) == 101.0f; }));
  };

  openPort(link, 3, port, sleeper, wake);

  EXPECT_EQ(link.connected.load(), 1);
  EXPECT_EQ(link.portNumber, 3);
  EXPECT_EQ(link.portHandle, &port);
  EXPECT_NE(link.readerThreadId, std::thread::id());
  EXPECT_EQ(sleeper.waits, 1);
  EXPECT_EQ(sleeper.lastWait, 500);
  for (int field = 0; field < SensorLink::kFieldCount; ++field) {
    EXPECT_EQ(link.zeroOffset[field], 11.0f + field) << "field " << field;
  }

  termios line{};
  ASSERT_EQ(::tcgetattr(terminal.device(), &line), 0);
  EXPECT_EQ(::cfgetispeed(&line), B115200);
  EXPECT_EQ(::cfgetospeed(&line), B115200);
  EXPECT_EQ(line.c_cflag & (CSIZE | PARENB | CSTOPB | CRTSCTS), static_cast<tcflag_t>(CS8));
  EXPECT_EQ(line.c_cflag & (CLOCAL | CREAD), static_cast<tcflag_t>(CLOCAL | CREAD));
  EXPECT_EQ(line.c_iflag & (IXON | IXOFF | ICRNL | IGNCR | ISTRIP), 0u);
  EXPECT_EQ(line.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
  EXPECT_EQ(line.c_oflag & OPOST, 0u);

  // Later frames keep arriving, bytes that a cooked terminal would act on
  // included (Ctrl-C, Ctrl-S, Ctrl-D inside a token are just token bytes).
  // Each frame counter stored wakes the main loop.
  const int wakesBefore = wake.raises.load();
  terminal.write("!-1.5,2e1,\x03");
  terminal.write("7,\x13 4,\x04,6,7,8,102\r\n");
  ASSERT_TRUE(eventually([&] { return counterOf(link) == 102.0f; }));
  EXPECT_TRUE(eventually([&] { return wake.raises.load() > wakesBefore; }));
  EXPECT_EQ(rawOf(link, 0), -1.5f);
  EXPECT_EQ(rawOf(link, 1), 20.0f);
  EXPECT_EQ(rawOf(link, 2), 0.0f);
  EXPECT_EQ(rawOf(link, 3), 0.0f);
  EXPECT_EQ(rawOf(link, 4), 0.0f);
  EXPECT_EQ(rawOf(link, 5), 6.0f);
  EXPECT_EQ(rawOf(link, 7), 8.0f);
  // The zero is taken once, not on every frame.
  EXPECT_EQ(link.zeroOffset[0], 11.0f);
}

TEST_F(OpenPort, MissingPortLeavesTheLinkResetAndDisconnected) {
  for (const int comID : {250, -1}) {
    SensorLink link;
    link.portNumber = 9;
    link.rawValue[2] = 5.0f;
    link.frameCounter = 4.0f;
    link.zeroOffset[1] = 3.0f;
    SerialPortPosix port;
    ScriptedSleeper sleeper;
    CountingWake wake;

    openPort(link, comID, port, sleeper, wake);

    EXPECT_EQ(link.connected.load(), 0) << comID;
    EXPECT_EQ(link.portNumber, comID);
    EXPECT_EQ(link.portHandle, nullptr);
    EXPECT_EQ(rawOf(link, 2), -1.0f);
    EXPECT_EQ(counterOf(link), 0.0f);
    EXPECT_EQ(link.zeroOffset[1], 0.0f);
    EXPECT_EQ(link.readerThreadId, std::thread::id());
    EXPECT_EQ(sleeper.waits, 0);
  }
}

TEST_F(OpenPort, ConnectingWhileConnectedChangesNothing) {
  PseudoTerminal first;
  PseudoTerminal second;
  linkAsCom(3, first);
  linkAsCom(5, second);
  auto& link = keptForTheProcess<SensorLink>();
  auto& port = keptForTheProcess<SerialPortPosix>();
  auto& sleeper = keptForTheProcess<ScriptedSleeper>();
  auto& wake = keptForTheProcess<CountingWake>();
  openPort(link, 3, port, sleeper, wake);
  ASSERT_EQ(link.connected.load(), 1);
  first.write("!1,2,3,4,5,6,7,8,9\r\n");
  ASSERT_TRUE(eventually([&] { return counterOf(link) == 9.0f; }));
  link.zeroOffset[0] = 42.0f;
  const auto reader = link.readerThreadId;

  // The port number setting changed meanwhile; the open port stays.
  openPort(link, 5, port, sleeper, wake);

  EXPECT_EQ(link.portNumber, 3);
  EXPECT_EQ(link.readerThreadId, reader);
  EXPECT_EQ(link.zeroOffset[0], 42.0f);
  EXPECT_EQ(rawOf(link, 0), 1.0f);
  EXPECT_EQ(sleeper.waits, 1);
  SerialPortPosix other;
  EXPECT_TRUE(other.open(5)) << "com5 must not have been opened";
}

TEST_F(OpenPort, FailedThenSuccessfulAttemptsStartExactlyOneReader) {
  auto& link = keptForTheProcess<SensorLink>();
  auto& port = keptForTheProcess<SerialPortPosix>();
  auto& sleeper = keptForTheProcess<ScriptedSleeper>();
  auto& wake = keptForTheProcess<CountingWake>();
  // A sanitizer runtime starts a helper thread along with the first thread
  // of the process; let that happen before counting.
  std::thread([] {}).join();
  const std::size_t threadsBefore = threadsInProcess();

  openPort(link, 3, port, sleeper, wake);
  EXPECT_EQ(link.connected.load(), 0);
  EXPECT_EQ(threadsInProcess(), threadsBefore);

  PseudoTerminal terminal;
  linkAsCom(3, terminal);
  openPort(link, 3, port, sleeper, wake);
  openPort(link, 3, port, sleeper, wake);

  EXPECT_EQ(link.connected.load(), 1);
  EXPECT_EQ(threadsInProcess(), threadsBefore + 1);
  terminal.write("!1,2,3,4,5,6,7,8,77\r\n");
  EXPECT_TRUE(eventually([&] { return counterOf(link) == 77.0f; }));
}

TEST_F(OpenPort, PortHeldByAnotherOpenerIsRefusedBothWays) {
  PseudoTerminal terminal;
  linkAsCom(3, terminal);
  auto& link = keptForTheProcess<SensorLink>();
  auto& port = keptForTheProcess<SerialPortPosix>();
  auto& sleeper = keptForTheProcess<ScriptedSleeper>();
  auto& wake = keptForTheProcess<CountingWake>();
  {
    SerialPortPosix holder;
    ASSERT_TRUE(holder.open(3));
    openPort(link, 3, port, sleeper, wake);
    EXPECT_EQ(link.connected.load(), 0);
    EXPECT_EQ(link.portNumber, 3);
  }

  openPort(link, 3, port, sleeper, wake);
  ASSERT_EQ(link.connected.load(), 1);
  SerialPortPosix latecomer;
  EXPECT_FALSE(latecomer.open(3));
}

TEST_F(OpenPort, ReaderOutlivesTheDeviceClosingWithoutSpinning) {
  PseudoTerminal terminal;
  linkAsCom(3, terminal);
  auto& link = keptForTheProcess<SensorLink>();
  auto& port = keptForTheProcess<SerialPortPosix>();
  auto& sleeper = keptForTheProcess<ScriptedSleeper>();
  auto& wake = keptForTheProcess<CountingWake>();
  openPort(link, 3, port, sleeper, wake);
  ASSERT_EQ(link.connected.load(), 1);
  terminal.write("!1,2,3,4,5,6,7,8,9\r\n");
  ASSERT_TRUE(eventually([&] { return counterOf(link) == 9.0f; }));
  const std::size_t threadsWithReader = threadsInProcess();

  terminal.hangUp();
  // Every read now fails at once; a reader that retried without pausing
  // would burn the whole window in processor time.
  const auto window = 500ms;
  const auto cpuBefore = cpuTimeOf(link.readerThread);
  std::this_thread::sleep_for(window);
  const auto cpuUsed = cpuTimeOf(link.readerThread) - cpuBefore;

  EXPECT_LT(cpuUsed, window / 5);
  EXPECT_EQ(threadsInProcess(), threadsWithReader);
  EXPECT_EQ(link.connected.load(), 1);
  EXPECT_EQ(rawOf(link, 7), 8.0f);
}

}  // namespace
