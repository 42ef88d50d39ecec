// openPort and the reader thread on a real pseudo-terminal, linked as comN in
// a temporary working folder, the way a user links a serial device.

#include "sensor/serial_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/posix/posix_serial.h"
#include "platform/sleeper.h"
#include "platform/wake_signal.h"
#include "sensor/sensor_link.h"
#include "wait_until.h"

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
// sleeping. Used by the test's thread only.
class ScriptedSleeper : public Sleeper {
 public:
  void sleepMilliseconds(int milliseconds) override {
    lastWait = milliseconds;
    ++waits;
    if (duringFirstZeroWait) {
      duringFirstZeroWait();
    }
  }
  std::int64_t nowMilliseconds() override { return 0; }

  std::function<void()> duringFirstZeroWait;
  int waits = 0;
  int lastWait = 0;
};

// Counts the reader's wake-ups of the main loop. One for the whole test
// program, since a reader may outlive its test.
class CountingWake : public WakeSignal {
 public:
  void raise() override { ++raises; }
  std::atomic<int> raises{0};
};

CountingWake& loopWake() {
  static auto& wake = *new CountingWake();
  return wake;
}

// A reader of a device still connected never ends, so whatever it uses must
// never be freed. A reader that ended leaves them unreferenced; the list keeps
// them reachable, so the leak check does not count them.
template <class T>
T& keptForTheProcess() {
  static auto& kept = *new std::vector<T*>();
  kept.push_back(new T());
  return *kept.back();
}

std::size_t entriesIn(const char* folder) {
  return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder),
                                                std::filesystem::directory_iterator()));
}

std::size_t threadsInProcess() {
  return entriesIn("/proc/self/task");
}

// Counted while no directory is being listed, so the count is the same each time.
std::size_t openFileDescriptors() {
  return entriesIn("/proc/self/fd");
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
  // A device already streaming: its frames arrive while openPort waits.
  sleeper.duringFirstZeroWait = [&] {
    terminal.write("!1,2,3,4,5,6,7,8,100\r\n!11,12,13,14,15,16,17,18,101\r\n");
    EXPECT_TRUE(waitUntil([&] { return counterOf(link) == 101.0f; }));
  };

  openPort(link, 3, port, sleeper, loopWake());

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
  const int wakesBefore = loopWake().raises.load();
  terminal.write("!-1.5,2e1,\x03");
  terminal.write("7,\x13 4,\x04,6,7,8,102\r\n");
  ASSERT_TRUE(waitUntil([&] { return counterOf(link) == 102.0f; }));
  EXPECT_TRUE(waitUntil([&] { return loopWake().raises.load() > wakesBefore; }));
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

    openPort(link, comID, port, sleeper, loopWake());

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
  openPort(link, 3, port, sleeper, loopWake());
  ASSERT_EQ(link.connected.load(), 1);
  first.write("!1,2,3,4,5,6,7,8,9\r\n");
  ASSERT_TRUE(waitUntil([&] { return counterOf(link) == 9.0f; }));
  link.zeroOffset[0] = 42.0f;
  const auto reader = link.readerThreadId;

  // The port number setting changed meanwhile; the open port stays.
  openPort(link, 5, port, sleeper, loopWake());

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
  // A sanitizer runtime starts a helper thread along with the first thread
  // of the process; let that happen before counting.
  std::thread([] {}).join();
  const std::size_t threadsBefore = threadsInProcess();

  openPort(link, 3, port, sleeper, loopWake());
  EXPECT_EQ(link.connected.load(), 0);
  EXPECT_EQ(threadsInProcess(), threadsBefore);

  PseudoTerminal terminal;
  linkAsCom(3, terminal);
  openPort(link, 3, port, sleeper, loopWake());
  openPort(link, 3, port, sleeper, loopWake());

  EXPECT_EQ(link.connected.load(), 1);
  EXPECT_EQ(threadsInProcess(), threadsBefore + 1);
  terminal.write("!1,2,3,4,5,6,7,8,77\r\n");
  EXPECT_TRUE(waitUntil([&] { return counterOf(link) == 77.0f; }));
}

TEST_F(OpenPort, PortHeldByAnotherOpenerIsRefusedBothWays) {
  PseudoTerminal terminal;
  linkAsCom(3, terminal);
  auto& link = keptForTheProcess<SensorLink>();
  auto& port = keptForTheProcess<SerialPortPosix>();
  auto& sleeper = keptForTheProcess<ScriptedSleeper>();
  {
    SerialPortPosix holder;
    ASSERT_TRUE(holder.open(3));
    openPort(link, 3, port, sleeper, loopWake());
    EXPECT_EQ(link.connected.load(), 0);
    EXPECT_EQ(link.portNumber, 3);
  }

  openPort(link, 3, port, sleeper, loopWake());
  ASSERT_EQ(link.connected.load(), 1);
  SerialPortPosix latecomer;
  EXPECT_FALSE(latecomer.open(3));
}

// Whether the terminal refuses further opens (TIOCEXCL); root is never refused, so the mode is
// asked for instead of tried.
bool isExclusive(const PseudoTerminal& terminal) {
  const int fd = ::open(terminal.programEnd().c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
  EXPECT_GE(fd, 0);
  int exclusive = -1;
  EXPECT_EQ(::ioctl(fd, TIOCGEXCL, &exclusive), 0);
  ::close(fd);
  return exclusive != 0;
}

// A program that opened the terminal first, without locking it, would share the bytes with us:
// the port is refused, the program named, and the terminal left open to others as it was found
// (until the device end closes, nobody but root could open it otherwise, not even we).
TEST_F(OpenPort, PortAlreadyOpenInAnotherProcessIsRefused) {
  PseudoTerminal terminal;
  linkAsCom(3, terminal);
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t reader = ::fork();
  ASSERT_GE(reader, 0);
  if (reader == 0) {
    const int fd = ::open(terminal.programEnd().c_str(), O_RDONLY | O_NOCTTY);
    (void)!::write(ready[1], fd >= 0 ? "y" : "n", 1);
    ::pause();
    ::_exit(0);
  }
  char opened = 0;
  ASSERT_EQ(::read(ready[0], &opened, 1), 1);
  ASSERT_EQ(opened, 'y');
  SerialPortPosix port;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(port.open(3));
  const std::string told = testing::internal::GetCapturedStderr();
  EXPECT_EQ(told,
            "posix: com3 is open in another program (process " + std::to_string(reader) + ")\n");
  EXPECT_FALSE(isExclusive(terminal));
  ::kill(reader, SIGKILL);
  ASSERT_EQ(::waitpid(reader, nullptr, 0), reader);
  EXPECT_TRUE(port.open(3));
  EXPECT_TRUE(isExclusive(terminal));
  port.close();
  EXPECT_FALSE(isExclusive(terminal)) << "the port was left exclusive after we let it go";
  ::close(ready[0]);
  ::close(ready[1]);
}

// The device is unplugged (the pseudo-terminal's device end closes) and a new
// one is plugged in under the same comN, as the device of a replugged cable
// gets a new device node.
TEST_F(OpenPort, LostDeviceEndsTheReaderAndTheSamePortConnectsAgainToTheNextDevice) {
  SensorLink link;
  SerialPortPosix port;
  ScriptedSleeper sleeper;
  std::thread([] {}).join();  // see FailedThenSuccessfulAttemptsStartExactlyOneReader
  const std::size_t threadsBefore = threadsInProcess();
  auto first = std::make_unique<PseudoTerminal>();
  linkAsCom(3, *first);
  openPort(link, 3, port, sleeper, loopWake());
  ASSERT_EQ(link.connected.load(), 1);
  first->write("!1,2,3,4,5,6,7,8,9\r\n");
  ASSERT_TRUE(waitUntil([&] { return counterOf(link) == 9.0f; }));
  closeLostPort(link);
  EXPECT_EQ(link.connected.load(), 1) << "a line that is not lost stays open";

  first.reset();
  ASSERT_TRUE(waitUntil([&] { return link.lineLost.load() == 1; }));
  ASSERT_TRUE(waitUntil([&] { return threadsInProcess() == threadsBefore; }))
      << "the reader ends by itself";
  closeLostPort(link);
  EXPECT_EQ(link.connected.load(), 0);
  EXPECT_EQ(link.lineLost.load(), 0);
  EXPECT_EQ(link.portHandle, nullptr);
  EXPECT_EQ(link.readerThreadId, std::thread::id());
  EXPECT_EQ(rawOf(link, 7), 8.0f) << "the last values stay until the next connection";

  PseudoTerminal second;
  std::filesystem::remove("com3");
  linkAsCom(3, second);
  openPort(link, 3, port, sleeper, loopWake());
  ASSERT_EQ(link.connected.load(), 1);
  second.write("!11,12,13,14,15,16,17,18,1\r\n");
  EXPECT_TRUE(waitUntil([&] { return counterOf(link) == 1.0f && rawOf(link, 7) == 18.0f; }));
  SerialPortPosix other;
  EXPECT_FALSE(other.open(3)) << "the new device is held again";
  second.hangUp();
  ASSERT_TRUE(waitUntil([&] { return link.lineLost.load() == 1; }));
  closeLostPort(link);
}

// A hundred unplug and replug cycles leave no thread, descriptor or lock behind.
TEST_F(OpenPort, ConnectionCyclesLeakNothing) {
  SensorLink link;
  SerialPortPosix port;
  ScriptedSleeper sleeper;
  std::thread([] {}).join();
  const std::size_t threadsBefore = threadsInProcess();
  const std::size_t descriptorsBefore = openFileDescriptors();

  for (int cycle = 0; cycle < 100; ++cycle) {
    SCOPED_TRACE(cycle);
    {
      PseudoTerminal terminal;
      std::filesystem::remove("com3");
      linkAsCom(3, terminal);
      openPort(link, 3, port, sleeper, loopWake());
      ASSERT_EQ(link.connected.load(), 1);
      terminal.write("!1,2,3,4,5,6,7,8," + std::to_string(cycle) + "\r\n");
      ASSERT_TRUE(waitUntil([&] { return counterOf(link) == static_cast<float>(cycle); }));
    }
    ASSERT_TRUE(waitUntil([&] { return link.lineLost.load() == 1; }));
    closeLostPort(link);
    ASSERT_EQ(link.connected.load(), 0);
    ASSERT_TRUE(waitUntil([&] { return threadsInProcess() == threadsBefore; }))
        << "the reader ended";
  }
  EXPECT_EQ(openFileDescriptors(), descriptorsBefore);
}

// What a comN may name: only a terminal is a serial port. A comN that exists
// is the user's choice even when it points nowhere; each refusal says why,
// once, however often the same port is tried again.
TEST_F(OpenPort, OnlyATerminalIsAPortAndEachRefusalIsReportedOnce) {
  std::ofstream("file") << "!1,2,3,4,5,6,7,8,9\r\n";
  ASSERT_EQ(::mkfifo("fifo", 0600), 0);
  struct Case {
    const char* target;
    std::string report;
  };
  const Case cases[] = {
      {"file", "posix: com3 is not a serial device\n"},
      {"fifo", "posix: com3 is not a serial device\n"},
      {"/dev/zero", "posix: com3 is not a serial device\n"},
      {"/dev/null", "posix: com3 is not a serial device\n"},
      {"/dev/ptmx", "posix: com3 is a pseudo-terminal master, not a serial device\n"},
      {"missing", "posix: cannot open com3: No such file or directory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    std::filesystem::create_symlink(c.target, "com3");
    SensorLink link;
    SerialPortPosix port;
    ScriptedSleeper sleeper;
    testing::internal::CaptureStderr();
    for (int attempt = 0; attempt < 3; ++attempt) {
      openPort(link, 3, port, sleeper, loopWake());
      EXPECT_EQ(link.connected.load(), 0);
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.report);
    EXPECT_EQ(sleeper.waits, 0);
    std::filesystem::remove("com3");
  }
}

TEST_F(OpenPort, MissingPortIsReportedOnceUntilItOpens) {
  SensorLink link;
  SerialPortPosix port;
  ScriptedSleeper sleeper;
  testing::internal::CaptureStderr();
  for (int attempt = 0; attempt < 3; ++attempt) {
    openPort(link, 3, port, sleeper, loopWake());
  }
  PseudoTerminal terminal;
  linkAsCom(3, terminal);
  openPort(link, 3, port, sleeper, loopWake());
  ASSERT_EQ(link.connected.load(), 1);
  terminal.hangUp();
  ASSERT_TRUE(waitUntil([&] { return link.lineLost.load() == 1; }));
  closeLostPort(link);
  std::filesystem::remove("com3");
  for (int attempt = 0; attempt < 3; ++attempt) {
    openPort(link, 3, port, sleeper, loopWake());
  }
  const std::string missing =
      "posix: serial port 3: none of com3, /dev/ttyUSB3, /dev/ttyACM3 exists\n";
  const std::string reports = testing::internal::GetCapturedStderr();
  // Between them, the one line of the lost device (an end of file or an error, as the kernel has
  // it).
  EXPECT_TRUE(reports.starts_with(missing + "posix: serial port")) << reports;
  EXPECT_TRUE(reports.ends_with(missing)) << reports;
  EXPECT_EQ(std::count(reports.begin(), reports.end(), '\n'), 3) << reports;
}

}  // namespace
