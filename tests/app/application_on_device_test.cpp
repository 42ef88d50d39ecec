// The whole program with its real serial port, reading the simulated walking platform through a
// pseudo-terminal linked as comN in the program's working folder, as a user links a device.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "default_settings.h"
#include "file_text.h"
#include "locomotion/walk_state.h"
#include "platform/posix/posix_serial.h"
#include "platform/posix/posix_sleeper.h"
#include "program_run.h"
#include "resources/resources.h"
#include "sensor/sensor_link.h"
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

  // Stops sending, as a hung device does (SIGSTOP), or goes on (SIGCONT).
  void signal(int number) { kill(pid_, number); }

 private:
  pid_t pid_ = -1;
};

bool comLinkExists(const fs::path& folder) {
  std::error_code error;
  const fs::path link = folder / ("com" + std::to_string(kPort));
  return fs::is_symlink(link, error) && fs::exists(link, error);
}

TEST(ApplicationOnDevice, WalksOnTheSimulatedPlatformAndEndsFromTheTrayMenu) {
  TemporaryFolder folder;
  SimulatedPlatform simulator(folder.path());
  ASSERT_TRUE(waitForProgram([&folder] { return comLinkExists(folder.path()); }))
      << "veltrad-sim made no com" << kPort << " link";

  runInChildProcess(folder.path(), [] {
    WalkState settings = defaultSettings();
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

bool drivesTheGame(const std::vector<InjectedEvent>& events) {
  return std::any_of(events.begin(), events.end(), [](const InjectedEvent& event) {
    return event.device == InjectedEvent::Device::kKey && (event.flags & kKeyEventKeyUp) == 0;
  });
}

// The real serial port on the simulated platform while the user walks in desktop mode: the
// device stalls (the simulator is stopped), resumes, goes away (it ends) and comes back (a new
// one starts under the same comN). The program is started before the device exists.
TEST(ApplicationOnDevice, StallUnplugAndReplugOfTheSimulatedPlatform) {
  TemporaryFolder folder;
  runInChildProcess(folder.path(), [&folder] {
    WalkState settings = defaultSettings();
    settings.comID = kPort;
    settings.appMode = 1;
    saveSettings(settings, "./veltrad.ini");
    auto& run = *new ProgramRun({1920, 1080}, *new SerialPortPosix, *new SleeperPosix);
    run.fake.display.actEveryPolls(kPollsPerAction);
    static auto simulator = std::make_unique<SimulatedPlatform>(folder.path());
    static std::vector<InjectedEvent> history;
    static Clock::time_point since;
    static std::size_t sent = 0;
    const auto take = [&run] {
      const auto events = run.fake.input.takeEvents();
      history.insert(history.end(), events.begin(), events.end());
      return events;
    };
    const auto after = [](std::chrono::milliseconds wait) {
      return [wait] { return Clock::now() - since >= wait; };
    };

    scriptOnceTrue(
        run, [take] { return drivesTheGame(take()); },
        [&run, take, after] {
          // Stalled: let go within the stall time, then nothing at all.
          simulator->signal(SIGSTOP);
          take();
          since = Clock::now();
          scriptOnceTrue(run, after(std::chrono::milliseconds(1000)), [&run, take, after] {
            take();
            EXPECT_EQ(heldAfter(history), std::vector<std::string>{});
            EXPECT_EQ(getSensorLink().connected.load(), 1) << "a stall is no loss";
            sent = run.fake.datagrams.sent().size();
            scriptOnceTrue(run, after(std::chrono::milliseconds(1500)), [&run, take] {
              EXPECT_EQ(take(), std::vector<InjectedEvent>{}) << "injected while stalled";
              EXPECT_GT(run.fake.datagrams.sent().size(), sent) << "one datagram per pass";
              simulator->signal(SIGCONT);
              scriptOnceTrue(
                  run, [take] { return drivesTheGame(take()); },
                  [&run, take] {
                    // Unplugged mid-walk.
                    simulator.reset();
                    scriptOnceTrue(
                        run, [] { return getSensorLink().connected.load() == 0; },
                        [&run, take] {
                          take();
                          EXPECT_EQ(heldAfter(history), std::vector<std::string>{});
                          EXPECT_TRUE(run.drewText("・・・未接続"));
                          sent = run.fake.datagrams.sent().size();
                          since = Clock::now();
                          scriptOnceTrue(
                              run, [] { return Clock::now() - since >= std::chrono::seconds(2); },
                              [&run, take] {
                                EXPECT_EQ(run.fake.datagrams.sent().size(), sent);
                                EXPECT_EQ(take(), std::vector<InjectedEvent>{});
                                // Plugged in again: it connects and walks by itself, and
                                // nothing is pressed while the new platform stands empty
                                // (its first two seconds from the port's opening, which
                                // comes after its start however slow the machine is).
                                since = Clock::now();
                                simulator = std::make_unique<SimulatedPlatform>(fs::current_path());
                                scriptOnceTrue(
                                    run, [] { return getSensorLink().connected.load() == 1; },
                                    [&run, take] {
                                      scriptOnceTrue(
                                          run, [take] { return !take().empty(); },
                                          [&run] {
                                            EXPECT_GE(Clock::now() - since, std::chrono::seconds(2))
                                                << "input before the walker stepped on";
                                            EXPECT_TRUE(run.drewText("・・・接続済"));
                                            EXPECT_GT(run.fake.datagrams.sent().size(), sent);
                                            run.fake.menu.scriptChoice(kCommandExit);
                                            run.rightClickTray();
                                          });
                                    });
                              });
                        });
                  });
            });
          });
        },
        Clock::now() + kWalkDeadline);

    EXPECT_EQ(run.run(), 0);
    take();
    EXPECT_EQ(heldAfter(history), std::vector<std::string>{}) << "let go at the end";
    simulator.reset();
  });
}

}  // namespace
