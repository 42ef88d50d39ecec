// The whole program with its real serial port, reading the simulated walking platform through a
// pseudo-terminal linked as comN in the program's working folder, as a user links a device.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "locomotion/walk_state.h"
#include "platform/posix/posix_serial.h"
#include "platform/posix/posix_sleeper.h"
#include "program_run.h"
#include "resources/resources.h"
#include "settings/settings_file.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kPort = 5;
// Real time passes here (1 ms a pass), so the user acts about every 50 ms.
constexpr int kPollsPerAction = 50;
constexpr auto kWalkDeadline = std::chrono::seconds(30);

// veltrad-sim in `folder`, walking from its third second on; stopped at the end.
class SimulatedPlatform {
 public:
  explicit SimulatedPlatform(const fs::path& folder) {
    pid_ = fork();
    if (pid_ == 0) {
      const int devNull = open("/dev/null", O_RDWR);
      if (chdir(folder.c_str()) != 0 || devNull < 0) {
        _exit(127);
      }
      dup2(devNull, STDIN_FILENO);
      dup2(devNull, STDOUT_FILENO);
      dup2(devNull, STDERR_FILENO);
      const std::string port = std::to_string(kPort);
      execl(VELTRAD_SIM_PATH, VELTRAD_SIM_PATH, "--port", port.c_str(), "--scenario", "walk",
            static_cast<char*>(nullptr));
      _exit(127);
    }
  }

  ~SimulatedPlatform() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }

 private:
  pid_t pid_ = -1;
};

std::string fileText(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(ApplicationOnDevice, WalksOnTheSimulatedPlatformAndEndsFromTheTrayMenu) {
  TemporaryFolder folder;
  SimulatedPlatform simulator(folder.path());
  const fs::path link = folder.path() / ("com" + std::to_string(kPort));
  ASSERT_TRUE(waitUntil([&link] {
    std::error_code error;
    return fs::is_symlink(link, error) && fs::exists(link, error);
  })) << "veltrad-sim made no com"
      << kPort << " link";

  runInChildProcess(folder.path(), [] {
    WalkState settings;
    loadSettingsFromText(settings, "");
    settings.comID = kPort;
    saveSettings(settings, "./veltrad.ini");

    auto& run = *new ProgramRun({1920, 1080}, *new SerialPortPosix, *new SleeperPosix);
    run.fake.display.actEveryPolls(kPollsPerAction);
    run.script([&run] { EXPECT_TRUE(run.drewText("・・・接続済")); });
    // comUpButton, thresholdFLUpButton, thresholdRDownButton, rotationSpeedUpButton.
    for (const Point button : {Point{125, 15}, Point{185, 235}, Point{305, 255}, Point{147, 315}}) {
      run.script([&run, button] { run.click(button); });
    }
    scriptOnceTrue(
        run, [] { return getWalkState().numStep >= 3; },
        [&run] {
          run.fake.menu.scriptChoice(kCommandExit);
          run.rightClickTray();
        },
        Clock::now() + kWalkDeadline);

    EXPECT_EQ(run.run(), 0);
    EXPECT_GT(run.fake.datagrams.sent().size(), 0u);

    WalkState expected = settings;
    expected.comID = kPort + 1;
    expected.thresholdFL = static_cast<float>(static_cast<double>(settings.thresholdFL) + 1.0);
    expected.thresholdR = static_cast<float>(static_cast<double>(settings.thresholdR) - 1.0);
    expected.rotationSpeed = static_cast<float>(static_cast<double>(settings.rotationSpeed) + 0.01);
    expected.numStep = getWalkState().numStep;
    EXPECT_GE(expected.numStep, 3);
    EXPECT_EQ(fileText("./veltrad.ini"), settingsFileText(expected));
  });
}

}  // namespace
