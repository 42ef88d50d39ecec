/*
 * Checks startDemo, which reads ./veltrad.ini and probes the port the file names on the given
 * system serial port. If a device is there, nothing changes: no port, no folder, the user's file
 * untouched. Otherwise it makes a "demo" folder, moves into it and writes settings of its own
 * there. It then returns a port that plays a simulated walker and passes other port numbers on to
 * the system. Each scenario runs in a child process inside a temporary folder, because startDemo
 * changes the working folder.
 */
#include "app/demo.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "file_text.h"
#include "platform/fake/fake_serial.h"
#include "program_run.h"

namespace fs = std::filesystem;

namespace {

// The user's settings: port 7, appMode 1, CRLF line ends. The tests expect this exact text to be
// left in place.
constexpr std::string_view kUserSettings = "[param]\r\ncomID=7\r\n[emulation]\r\nappMode=1\r\n";

void writeUserSettings() {
  // Written in binary mode so the bytes on disk are exactly the ones fileText later compares.
  std::ofstream("veltrad.ini", std::ios::binary) << kUserSettings;
}

// Everything the port holds until a whole line has come.
std::string readLine(SerialPort& port) {
  // Reads one byte at a time and stops at CRLF, or earlier with a partial line when read returns
  // anything but 1.
  std::string line;
  unsigned char byte = 0;
  while (!line.ends_with("\r\n") && port.read(&byte, 1) == 1) {
    line += static_cast<char>(byte);
  }
  return line;
}

// Port 7 exists on the fake system, so the probe finds a device.
TEST(Demo, ADeviceOnTheSettingsPortRunsTheProgramAsUsual) {
  TemporaryFolder folder;
  runInChildProcess(folder.path(), [&folder] {
    writeUserSettings();
    SerialPortFake system;
    system.addPort(7);
    const DemoStart demo = startDemo(system);
    EXPECT_FALSE(demo.port);
    EXPECT_FALSE(demo.failed);
    // The port opened for the probe has been closed again.
    EXPECT_FALSE(system.isOpen());
    EXPECT_FALSE(fs::exists("demo"));
    EXPECT_EQ(fs::current_path(), fs::canonical(folder.path()));
    EXPECT_EQ(fileText("veltrad.ini"), kUserSettings);
  });
}

// The fake system has port 5, but the settings name 7, so the probe fails.
TEST(Demo, WithoutADeviceTheWalkerPlaysInAFolderOfItsOwnInVrMode) {
  TemporaryFolder folder;
  runInChildProcess(folder.path(), [&folder] {
    writeUserSettings();
    SerialPortFake system;
    system.addPort(5);
    const DemoStart demo = startDemo(system);
    // ASSERT rather than EXPECT, because the port is dereferenced below.
    ASSERT_TRUE(demo.port);
    EXPECT_FALSE(demo.failed);
    EXPECT_EQ(fs::current_path(), fs::canonical(folder.path()) / "demo");
    // The demo's settings hold only appMode=0, while the user's file stays untouched in the parent
    // folder.
    EXPECT_EQ(fileText("veltrad.ini"), "[emulation]\r\nappMode=0\r\n");
    EXPECT_EQ(fileText(folder.path() / "veltrad.ini"), kUserSettings);
    // The report carries the port number and the fake's failure reason for it.
    EXPECT_TRUE(
        demo.report.starts_with("no device on port 7 (port 7: no such port): "
                                "demo with a simulated walker in "))
        << demo.report;
    EXPECT_NE(demo.report.find("VR mode"), std::string::npos);

    // The walker answers on the port the demo's settings name; frames of the empty platform
    // come in the device's format, one frame period apart.
    SerialPort& port = *demo.port;
    // Port 3 reaches the walker and not the system: the system's open attempts later still hold
    // only the probe of 7.
    ASSERT_TRUE(port.open(3));
    EXPECT_EQ(port.openFailure(), "");
    const auto first = std::chrono::steady_clock::now();
    const std::string frame0 = readLine(port);
    const std::string frame1 = readLine(port);
    const auto apart = std::chrono::steady_clock::now() - first;
    // The trailing field counts frames from 0.
    EXPECT_TRUE(frame0.starts_with("!") && frame0.ends_with(",0\r\n")) << frame0;
    EXPECT_TRUE(frame1.starts_with("!") && frame1.ends_with(",1\r\n")) << frame1;
    // The lower bound on the time between the start of the first read and the end of the second
    // frame.
    EXPECT_GE(apart, std::chrono::milliseconds(35));
    port.close();
    EXPECT_TRUE(system.openAttempts() == std::vector<int>{7});

    // Every other number is the system's own port.
    EXPECT_TRUE(port.open(5));
    EXPECT_TRUE(system.isOpen());
    port.close();
    EXPECT_FALSE(system.isOpen());
    // 6 does not exist on the fake system, so the open fails and carries a reason.
    EXPECT_FALSE(port.open(6));
    EXPECT_NE(port.openFailure(), "");
  });
}

TEST(Demo, AFolderThatCannotBeMadeStopsTheStartWithTheReason) {
  TemporaryFolder folder;
  runInChildProcess(folder.path(), [] {
    // A plain file named "demo" stops the folder from being made. No settings file is written in
    // this scenario.
    std::ofstream("demo") << "a file where the folder would go";
    SerialPortFake system;
    const DemoStart demo = startDemo(system);
    EXPECT_FALSE(demo.port);
    EXPECT_TRUE(demo.failed);
    EXPECT_TRUE(
        demo.report.starts_with("the demo cannot start: cannot make the folder "
                                "demo"))
        << demo.report;
  });
}

}  // namespace
