// The whole program on the fake platform, driven as a user drives it: start-up, clicks on the
// panel, the close box, the tray icon and its menu, Enter, and frames from the device.

#include "app/application.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "frame_text.h"
#include "gait_model.h"
#include "locomotion/walk_state.h"
#include "platform/window_messages.h"
#include "program_run.h"
#include "resources/resources.h"
#include "sensor/sensor_link.h"
#include "settings/settings_file.h"

namespace {

constexpr char kSettingsFile[] = "./veltrad.ini";
constexpr int kDefaultPort = 3;  // comID when there is no settings file
constexpr std::uint16_t kKeyW = 87;

// Panel buttons, by their top-left corner in the main window's client area; clicks land inside.
constexpr Point kComUpButton{120 + 5, 10 + 5};
constexpr Point kAppModeButton{10 + 5, 30 + 5};
constexpr Point kThresholdFLUpButton{180 + 5, 230 + 5};
constexpr Point kWalkFThresholdUpButton{207 + 5, 270 + 5};
constexpr Point kWalkSpeedFBUpButton{184 + 5, 290 + 5};

std::string fileText(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The settings a missing settings file gives.
WalkState defaultSettings() {
  WalkState state;
  loadSettingsFromText(state, "");
  return state;
}

// A float setting after n steps of the panel: widened, stepped in double, narrowed.
float stepped(float value, double step) {
  return static_cast<float>(static_cast<double>(value) + step);
}

// Ends the program the way a user does: the tray icon's menu, item "終了".
void scriptExitFromTray(ProgramRun& run) {
  run.script([&run] {
    run.fake.menu.scriptChoice(kCommandExit);
    run.rightClickTray();
  });
}

// Feeds device frames one at a time; each is read and stored before the program goes on, so each
// one is seen by the processing passes that follow it.
class Device {
 public:
  explicit Device(FakeSerialPort& port) : port_(port) {}

  void send(Gait gait) {
    std::string frame;
    appendFrame(model_.advance(gait, 1.0 / 25.0), ++counter_, frame);
    port_.feed(frame);
    const float expected = static_cast<float>(counter_);
    EXPECT_TRUE(waitUntil([expected] {
      return getSensorLink().frameCounter.load(std::memory_order_relaxed) == expected;
    })) << "frame "
        << counter_ << " never reached the link";
  }

 private:
  FakeSerialPort& port_;
  GaitModel model_{3, 1.8};
  std::int64_t counter_ = 0;
};

// Scripts `frames` device frames of `gait`, one per scripted action.
void scriptFrames(ProgramRun& run, Device& device, Gait gait, int frames) {
  for (int i = 0; i < frames; ++i) {
    run.script([&device, gait] { device.send(gait); });
  }
}

// Processing passes run while the program is connected: scripted actions then come every few
// polls, leaving room for the messages an action queues (a click is three) to be handled first.
constexpr int kPollsPerAction = 6;

// Plugs a device into port `port`: the program connects at start-up and from then on never
// waits for input, so the scripted user acts every few polls.
void attachDevice(ProgramRun& run, int port) {
  run.fake.serialPort.addPort(port);
  run.fake.display.actEveryPolls(kPollsPerAction);
}

struct ScreenCase {
  Size screen;
  Point windowAt;
};

TEST(Application, StartsUpInOrderWithTheWindowCentredAndEndsFromTheTrayMenu) {
  for (const ScreenCase& screenCase :
       {ScreenCase{{1920, 1080}, {740, 302}}, ScreenCase{{1366, 768}, {463, 146}}}) {
    SCOPED_TRACE(screenCase.screen.width);
    TemporaryFolder folder;
    runInChildProcess(folder.path(), [&screenCase] {
      auto& run = *new ProgramRun(screenCase.screen);
      run.script([&run, &screenCase] {
        const Rect frame = run.fake.windows.windowRect(run.mainWindow());
        EXPECT_EQ((Point{frame.left, frame.top}), screenCase.windowAt);
        EXPECT_EQ(frame.width(), 440);
        EXPECT_EQ(frame.height(), 475);
        const FakeSurface* surface = run.fake.display.surfaceOf(run.mainWindow());
        ASSERT_NE(surface, nullptr);
        EXPECT_EQ(surface->title(), "Veltrad");
        EXPECT_EQ(surface->icon(), kIconResource);
        ASSERT_EQ(run.fake.tray.icons().size(), 1u);
        EXPECT_EQ(run.fake.tray.icons()[0].iconResource, kIconResource);
        EXPECT_TRUE(run.drewText("・・・未接続"));
      });
      scriptExitFromTray(run);

      EXPECT_EQ(run.run(), 0);
      const std::vector<std::string> expected = {
          "guard acquire: no window",  // before any window exists
          "tray add 0 KorvaneVeltrad: hidden",
          "serial open 3: hidden",  // after the settings (comID) were read
          "datagrams open: hidden",
          "scan code 87: shown",  // the key emulator is prepared after the window is shown
          "scan code 83: shown",
          "scan code 65: shown",
          "scan code 68: shown",
          "tray remove 0: shown",  // the icon goes before the window
          "datagrams close: no window",
          "guard release: no window",
      };
      EXPECT_EQ(run.log(), expected);
      EXPECT_TRUE(run.fake.tray.icons().empty());
      EXPECT_EQ(run.fake.menu.shown().size(), 1u);
      EXPECT_TRUE(run.fake.messageBox.shown().empty());
      EXPECT_EQ(fileText(kSettingsFile), settingsFileText(defaultSettings()));
    });
  }
}

TEST(Application, StartUpOpensThePortNamedInTheSettingsFile) {
  TemporaryFolder folder;
  runInChildProcess(folder.path(), [] {
    WalkState settings = defaultSettings();
    settings.comID = 7;
    saveSettings(settings, kSettingsFile);
    auto& run = *new ProgramRun();
    attachDevice(run, 7);
    run.script([&run] { EXPECT_TRUE(run.drewText("・・・接続済")); });
    scriptExitFromTray(run);

    EXPECT_EQ(run.run(), 0);
    EXPECT_EQ(run.fake.serialPort.openAttempts(), std::vector<int>{7});
    EXPECT_TRUE(run.fake.serialPort.lineConfigured());
    EXPECT_EQ(getSensorLink().connected.load(), 1);
  });
}

TEST(Application, RefusedSecondCopyShowsTheMessageAndLeavesNoTrace) {
  for (const bool settingsExist : {true, false}) {
    SCOPED_TRACE(settingsExist);
    TemporaryFolder folder;
    runInChildProcess(folder.path(), [settingsExist] {
      WalkState settings = defaultSettings();
      settings.comID = 9;
      settings.numStep = 1234;
      if (settingsExist) {
        saveSettings(settings, kSettingsFile);
      }
      auto& run = *new ProgramRun();
      run.fake.instanceGuard.setHeldElsewhere(true);

      EXPECT_EQ(run.run(), 0);
      using Shown = std::pair<std::string, std::string>;
      EXPECT_EQ(run.fake.messageBox.shown(),
                (std::vector<Shown>{{"すでに起動しています", "KorvaneVeltrad"}}));
      EXPECT_EQ(run.log(), std::vector<std::string>{"guard acquire: no window"});
      EXPECT_TRUE(run.fake.display.ops().empty());
      EXPECT_TRUE(run.fake.tray.calls().empty());
      EXPECT_EQ(run.fake.datagrams.opens(), 0);
      if (settingsExist) {
        EXPECT_EQ(fileText(kSettingsFile), settingsFileText(settings));
      } else {
        EXPECT_FALSE(std::filesystem::exists(kSettingsFile));
      }
    });
  }
}

// With no port the loop waits for messages: the script below runs only because it does (a
// spinning loop never waits, and this display then never delivers the user's actions).
TEST(Application, DisconnectedProgramSendsNothingInjectsNothingAndSavesThePanelChanges) {
  TemporaryFolder folder;
  runInChildProcess(folder.path(), [] {
    auto& run = *new ProgramRun();
    for (const Point button : {kComUpButton, kAppModeButton, kThresholdFLUpButton,
                               kWalkFThresholdUpButton, kWalkSpeedFBUpButton}) {
      run.script([&run, button] { run.click(button); });
    }
    scriptExitFromTray(run);

    EXPECT_EQ(run.run(), 0);
    EXPECT_TRUE(run.fake.datagrams.sent().empty());
    EXPECT_TRUE(run.fake.input.takeEvents().empty());
    EXPECT_EQ(std::count(run.fake.sleeper.sleeps().begin(), run.fake.sleeper.sleeps().end(), 1), 0);

    WalkState expected = defaultSettings();
    expected.comID = kDefaultPort + 1;
    expected.appMode = 0;  // so that the forward speed may change
    expected.thresholdFL = stepped(expected.thresholdFL, 1.0);
    expected.walkFThreshold = stepped(expected.walkFThreshold, 0.01);
    expected.walkSpeedFB = stepped(expected.walkSpeedFB, 0.01);
    EXPECT_EQ(fileText(kSettingsFile), settingsFileText(expected));
  });
}

TEST(Application, ConnectedProgramSendsADatagramEachPassAndWalkingPressesKeys) {
  TemporaryFolder folder;
  runInChildProcess(folder.path(), [] {
    auto& run = *new ProgramRun();
    attachDevice(run, kDefaultPort);
    Device device(run.fake.serialPort);

    // Nobody on the platform, zeroed with Enter; then ten seconds of walking.
    scriptFrames(run, device, Gait::kEmpty, 50);
    run.script([&run] { run.pressKey(kVirtualKeyReturn); });
    scriptFrames(run, device, Gait::kWalk, 250);
    run.script([&run] {
      EXPECT_EQ(getWalkState().walking, 1);
      const auto events = run.fake.input.takeEvents();
      EXPECT_NE(std::find(events.begin(), events.end(),
                          InjectedEvent::key(kKeyW, FakeInputInjector::scanCodeRule(kKeyW),
                                             kKeyEventScanCode)),
                events.end())
          << "walking forward in desktop mode presses W";
    });
    scriptExitFromTray(run);

    EXPECT_EQ(run.run(), 0);
    const auto& sleeps = run.fake.sleeper.sleeps();
    const auto passes = std::count(sleeps.begin(), sleeps.end(), 1);
    EXPECT_GT(passes, 300 * (kPollsPerAction - 1) / 2);
    EXPECT_EQ(run.fake.datagrams.sent().size(), static_cast<std::size_t>(passes));
    for (const std::string& datagram : run.fake.datagrams.sent()) {
      ASSERT_EQ(datagram.size(), 256u);
    }
    // Still walking when the program ended: what it held was let go on the way out.
    std::map<std::uint16_t, std::uint32_t> lastKeyFlags;
    std::uint32_t lastMouseButtonFlags = kMouseEventLeftUp;
    for (const InjectedEvent& event : run.fake.input.takeEvents()) {
      if (event.device == InjectedEvent::Device::kKey) {
        lastKeyFlags[event.virtualKey] = event.flags;
      } else if ((event.flags & (kMouseEventLeftDown | kMouseEventLeftUp)) != 0) {
        lastMouseButtonFlags = event.flags;
      }
    }
    EXPECT_TRUE(lastKeyFlags.contains(kKeyW));
    for (const auto& [key, flags] : lastKeyFlags) {
      EXPECT_NE(flags & kKeyEventKeyUp, 0u) << "key " << key << " stays down";
    }
    EXPECT_NE(lastMouseButtonFlags & kMouseEventLeftUp, 0u) << "the mouse button stays down";

    const int steps = getWalkState().numStep;
    EXPECT_GT(steps, 10);
    WalkState saved;
    loadSettings(saved, kSettingsFile);
    EXPECT_EQ(saved.numStep, steps);
  });
}

TEST(Application, CloseHidesToTheTrayAndTheProgramGoesOn) {
  TemporaryFolder folder;
  runInChildProcess(folder.path(), [] {
    auto& run = *new ProgramRun();
    attachDevice(run, kDefaultPort);
    Device device(run.fake.serialPort);
    std::size_t sentWhenHidden = 0;

    scriptFrames(run, device, Gait::kEmpty, 5);
    run.script([&run] { run.fake.windows.closeRequested(run.mainWindow()); });
    run.script([&run, &sentWhenHidden] {
      EXPECT_EQ(run.windowState(), "hidden");
      EXPECT_EQ(run.fake.tray.icons().size(), 1u);
      sentWhenHidden = run.fake.datagrams.sent().size();
    });
    scriptFrames(run, device, Gait::kEmpty, 5);
    run.script([&run, &sentWhenHidden] {
      EXPECT_GT(run.fake.datagrams.sent().size(), sentWhenHidden);
      run.leftClickTray();
    });
    run.script([&run] { EXPECT_EQ(run.windowState(), "shown"); });
    scriptExitFromTray(run);

    EXPECT_EQ(run.run(), 0);
  });
}

TEST(Application, EnterReZeroesOnlyWhileConnected) {
  for (const bool connected : {false, true}) {
    SCOPED_TRACE(connected);
    TemporaryFolder folder;
    runInChildProcess(folder.path(), [connected] {
      auto& run = *new ProgramRun();
      Device device(run.fake.serialPort);
      if (connected) {
        attachDevice(run, kDefaultPort);
        scriptFrames(run, device, Gait::kStand, 60);
      }
      run.script([&run] { run.pressKey(kVirtualKeyReturn); });
      run.script([connected] {
        SensorLink& link = getSensorLink();
        for (int field = 0; field < SensorLink::kFieldCount; ++field) {
          // Before any port is open the raw values are all -1 and the offsets 0.
          const float raw = link.rawValue[field].load();
          if (connected) {
            ASSERT_NE(raw, -1.0f) << "no frame arrived";
          }
          EXPECT_EQ(link.zeroOffset[field], connected ? raw : 0.0f) << "field " << field;
        }
      });
      scriptExitFromTray(run);

      EXPECT_EQ(run.run(), 0);
    });
  }
}

}  // namespace
