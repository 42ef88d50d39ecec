// The whole program on the fake platform, driven as a user drives it: start-up, clicks on the
// panel, the close box, the tray icon and its menu, Enter, and frames from the device.

#include "app/application.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "frame_text.h"
#include "gait_model.h"
#include "locomotion/walk_state.h"
#include "platform/virtual_keys.h"
#include "platform/window_messages.h"
#include "program_run.h"
#include "resources/resources.h"
#include "sensor/frame_watch.h"
#include "sensor/sensor_link.h"
#include "settings/settings_file.h"

namespace {

constexpr char kSettingsFile[] = "./veltrad.ini";
constexpr int kDefaultPort = 3;  // comID when there is no settings file
constexpr std::uint16_t kKeyW = 87;

// Panel buttons, by their top-left corner in the main window's client area; clicks land inside.
constexpr Point kConnectButton{10 + 5, 10 + 5};
constexpr Point kComUpButton{120 + 5, 10 + 5};
constexpr Point kAppModeButton{10 + 5, 30 + 5};
constexpr Point kThresholdFLUpButton{180 + 5, 230 + 5};
constexpr Point kWalkFThresholdUpButton{207 + 5, 270 + 5};
constexpr Point kWalkSpeedFBUpButton{184 + 5, 290 + 5};

// A float setting after n steps of the panel: widened, stepped in double, narrowed.
float stepped(float value, double step) {
  return static_cast<float>(static_cast<double>(value) + step);
}

// A 25 Hz device.
constexpr std::int64_t kDeviceFramePeriodMs = 40;

// Feeds device frames one at a time; each is read and stored before the program goes on, so each
// one is seen by the processing passes that follow it.
class Device {
 public:
  explicit Device(SerialPortFake& port) : port_(port) {}

  void send(Gait gait) {
    std::string frame;
    appendFrame(model_.advance(gait, kDeviceFramePeriodMs / 1000.0), ++counter_, frame);
    port_.feed(frame);
    const float expected = static_cast<float>(counter_);
    EXPECT_TRUE(waitForProgram([expected] {
      return getSensorLink().frameCounter.load(std::memory_order_relaxed) == expected;
    })) << "frame "
        << counter_ << " never reached the link";
  }

 private:
  SerialPortFake& port_;
  GaitModel model_{3, 1.8};
  std::int64_t counter_ = 0;
};

// Whether `event` lets go of something (a key up or the mouse button up) rather than acting.
bool isRelease(const InjectedEvent& event) {
  return event.device == InjectedEvent::Device::kKey ? (event.flags & kKeyEventKeyUp) != 0
                                                     : event.flags == kMouseEventLeftUp;
}

// Scripts `frames` device frames of `gait`, one per scripted action, a device frame period apart
// on the program's clock.
void scriptFrames(ProgramRun& run, Device& device, Gait gait, int frames) {
  for (int i = 0; i < frames; ++i) {
    run.script([&run, &device, gait] {
      run.fake.sleeper.advance(kDeviceFramePeriodMs);
      device.send(gait);
    });
  }
}

// Nobody on the platform, zeroed with Enter; then ten seconds of walking.
void scriptZeroThenWalk(ProgramRun& run, Device& device) {
  scriptFrames(run, device, Gait::kEmpty, 50);
  run.script([&run] { run.pressKey(virtual_key::kEnter); });
  scriptFrames(run, device, Gait::kWalk, 250);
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
        const SurfaceFake* surface = run.fake.display.surfaceOf(run.mainWindow());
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
          "session listen: hidden",  // requests to end need the window's exit command
          "serial open 3: hidden",   // after the settings (comID) were read
          "tray tip KorvaneVeltrad — port 3: no such port: hidden",  // why it did not open
          "datagrams open: hidden",
          "scan code 87: shown",  // the key emulator is prepared after the window is shown
          "scan code 83: shown",
          "scan code 65: shown",
          "scan code 68: shown",
          "tray remove 0: shown",  // the icon goes before the window
          "datagrams close: no window",
          "session stop: no window",  // after the keys were released on the display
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
    // Its waits are for messages and the next attempt to connect, never a pass period.
    const auto& waits = run.fake.display.timedWaits();
    EXPECT_EQ(std::count(waits.begin(), waits.end(), 1), 0) << "no processing pass ran";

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

    scriptZeroThenWalk(run, device);
    run.script([&run] {
      EXPECT_EQ(getWalkState().walking, 1);
      const auto events = run.fake.input.takeEvents();
      EXPECT_NE(std::find(events.begin(), events.end(),
                          InjectedEvent::key(kKeyW, InputInjectorFake::scanCodeRule(kKeyW),
                                             kKeyEventScanCode)),
                events.end())
          << "walking forward in desktop mode presses W";
    });
    scriptExitFromTray(run);

    EXPECT_EQ(run.run(), 0);
    // One datagram per processing pass; a pass then waits at most a pass period for the next
    // frame, unless a message already waits.
    const std::size_t passes = run.fake.datagrams.sent().size();
    EXPECT_GT(passes, static_cast<std::size_t>(300 * (kPollsPerAction - 1) / 2));
    const auto& waits = run.fake.display.timedWaits();
    EXPECT_GT(waits.size(), passes / 2);
    EXPECT_LE(waits.size(), passes);
    EXPECT_EQ(std::count(waits.begin(), waits.end(), 1), static_cast<std::ptrdiff_t>(waits.size()));
    EXPECT_GT(run.fake.display.wakeRaises(), 0) << "the reader wakes the loop on new frames";
    for (const std::string& datagram : run.fake.datagrams.sent()) {
      ASSERT_EQ(datagram.size(), 256u);
    }
    // Still walking when the program ended: what it held was let go on the way out.
    const auto events = run.fake.input.takeEvents();
    EXPECT_NE(std::find_if(events.begin(), events.end(),
                           [](const InjectedEvent& event) { return event.virtualKey == kKeyW; }),
              events.end());
    EXPECT_EQ(heldAfter(events), std::vector<std::string>{});

    const int steps = getWalkState().numStep;
    EXPECT_GT(steps, 10);
    WalkState saved;
    loadSettings(saved, kSettingsFile);
    EXPECT_EQ(saved.numStep, steps);
  });
}

TEST(Application, OscSwitchedOnInTheSettingsFileWalksTheVrAppAndStopsItAtExit) {
  TemporaryFolder folder;
  runInChildProcess(folder.path(), [] {
    std::ofstream(kSettingsFile, std::ios::binary) << "[osc]\r\nenabled=1\r\nport=9100\r\n";
    auto& run = *new ProgramRun();
    attachDevice(run, kDefaultPort);
    Device device(run.fake.serialPort);
    scriptZeroThenWalk(run, device);
    run.script([&run] {
      const auto& messages = run.fake.osc.messages();
      EXPECT_TRUE(std::ranges::any_of(messages, [](const OscSenderFake::Message& message) {
        return message.address == "/input/Vertical" && message.value > 0.0f;
      })) << "walking forward moves the VR app forward";
    });
    scriptExitFromTray(run);

    EXPECT_EQ(run.run(), 0);
    EXPECT_EQ(run.fake.osc.opens(), std::vector<std::string>{"127.0.0.1:9100"});
    EXPECT_FALSE(run.fake.osc.isOpen());
    // Still walking at the end: the last nine messages stop every axis three times.
    const auto& messages = run.fake.osc.messages();
    ASSERT_GE(messages.size(), 9u);
    for (std::size_t i = messages.size() - 9; i < messages.size(); ++i) {
      EXPECT_EQ(messages[i].value, 0.0f) << messages[i].address;
    }
    EXPECT_TRUE(
        fileText(kSettingsFile).ends_with("[osc]\r\nenabled=1\r\nhost=127.0.0.1\r\nport=9100\r\n"));
  });
}

TEST(Application, OscOnTheCommandLineIsForOneRunAndABadDestinationLeavesItOff) {
  struct Case {
    std::vector<const char*> arguments;
    std::vector<std::string> opens;
    std::string error;
  };
  const Case cases[] = {
      {{"--other"}, {}, ""},
      {{"--osc"}, {"127.0.0.1:9000"}, ""},
      {{"--osc=localhost"}, {"localhost:9000"}, ""},
      {{"--osc=192.0.2.7:9001", "--other"}, {"192.0.2.7:9001"}, ""},
      {{"--osc=bad host:9001"},
       {},
       "veltrad: OSC output off: the OSC host \"bad host\" is not a host name or IPv4 address\n"},
      {{"--osc=127.0.0.1:70000"},
       {},
       "veltrad: OSC output off: the OSC port \"70000\" is not a number from 1 to 65535\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.front());
    TemporaryFolder folder;
    runInChildProcess(folder.path(), [&c] {
      auto& run = *new ProgramRun();
      run.outputOptions.osc = parseOscOption(c.arguments);
      scriptExitFromTray(run);
      testing::internal::CaptureStderr();
      EXPECT_EQ(run.run(), 0);
      EXPECT_EQ(testing::internal::GetCapturedStderr(), c.error);
      EXPECT_EQ(run.fake.osc.opens(), c.opens);
      // Never connected: the VR app was told 0 once, and the option is not saved.
      if (!c.opens.empty()) {
        EXPECT_EQ(run.fake.osc.messages().size(), 9u);
      }
      EXPECT_EQ(fileText(kSettingsFile), settingsFileText(defaultSettings()));
    });
  }
}

TEST(Application, GamepadSwitchedOnWalksTheLeftStickAndCentresItOnAStallAndAtExit) {
  TemporaryFolder folder;
  runInChildProcess(folder.path(), [] {
    std::ofstream(kSettingsFile, std::ios::binary) << "[gamepad]\r\nenabled=1\r\n";
    auto& run = *new ProgramRun();
    attachDevice(run, kDefaultPort);
    Device device(run.fake.serialPort);
    scriptZeroThenWalk(run, device);
    run.script([&run] {
      const PadSticks sticks = run.fake.virtualInput.pad.sticks();
      EXPECT_LT(sticks.leftY, 0) << "walking forward pushes the left stick forward";
      EXPECT_EQ(sticks.leftX, 0);
      EXPECT_EQ(sticks.rightX, 0);
      run.fake.sleeper.advance(FrameWatch::kStallTimeoutMs);
    });
    run.script([&run] { EXPECT_EQ(run.fake.virtualInput.pad.sticks(), PadSticks{}); });
    scriptFrames(run, device, Gait::kWalk, 25);
    run.script([&run] { EXPECT_LT(run.fake.virtualInput.pad.sticks().leftY, 0); });
    scriptExitFromTray(run);

    EXPECT_EQ(run.run(), 0);
    EXPECT_EQ(run.fake.virtualInput.gamepadOpens, 1);
    EXPECT_EQ(run.fake.virtualInput.pad.sticks(), PadSticks{}) << "centred at exit";
    EXPECT_EQ(run.fake.virtualInput.closes, 1) << "and the devices destroyed";
    const auto& moves = run.fake.virtualInput.pad.moves;
    for (std::size_t i = 1; i < moves.size(); ++i) {
      EXPECT_NE(moves[i], moves[i - 1]) << "a move only when the sticks change";
    }
    EXPECT_EQ(run.fake.virtualInput.route, InputBackend::kAuto);
    EXPECT_TRUE(fileText(kSettingsFile).ends_with("[gamepad]\r\nenabled=1\r\n"));
  });
}

// The command line's --gamepad and --input are for one run; the settings file's [input] backend
// is read with the file's rules, and a name it should not hold leaves auto with one line. A pad
// the system refuses leaves the program running without it.
TEST(Application, GamepadAndInputWayComeFromTheCommandLineOrTheSettingsFile) {
  struct Case {
    const char* file;
    OutputOptions options;
    bool refusePad;
    InputBackend route;
    int gamepadOpens;
    const char* error;
  };
  OutputOptions gamepadOnUinput;
  gamepadOnUinput.gamepad = true;
  gamepadOnUinput.input = InputBackend::kUinput;
  OutputOptions x11;
  x11.input = InputBackend::kX11;
  const Case cases[] = {
      {"", {}, false, InputBackend::kAuto, 0, ""},
      {"", gamepadOnUinput, true, InputBackend::kUinput, 1, ""},
      {"[input]\r\nbackend=uinput\r\n", {}, false, InputBackend::kUinput, 0, ""},
      {"[input]\r\nbackend=uinput\r\n", x11, false, InputBackend::kX11, 0, ""},
      {"[gamepad]\r\nenabled=2\r\n[input]\r\nbackend=wayland\r\n",
       {},
       false,
       InputBackend::kAuto,
       0,
       "settings: [gamepad] enabled=2 is none of 0, 1; using 0\n"
       "settings: [input] backend=wayland is none of auto, x11, uinput; using auto\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    TemporaryFolder folder;
    runInChildProcess(folder.path(), [&c] {
      if (*c.file != '\0') {
        std::ofstream(kSettingsFile, std::ios::binary) << c.file;
      }
      const std::string before = *c.file != '\0' ? fileText(kSettingsFile) : "";
      auto& run = *new ProgramRun();
      run.outputOptions = c.options;
      run.fake.virtualInput.refuseGamepad = c.refusePad;
      scriptExitFromTray(run);
      testing::internal::CaptureStderr();
      EXPECT_EQ(run.run(), 0);
      EXPECT_EQ(testing::internal::GetCapturedStderr(), c.error);
      EXPECT_EQ(run.fake.virtualInput.route, c.route);
      EXPECT_EQ(run.fake.virtualInput.gamepadOpens, c.gamepadOpens);
      // Nothing of the command line is saved; the file's own values are written back as read,
      // and a value out of its range as the default the program took.
      if (*c.file == '\0' || *c.error != '\0') {
        EXPECT_EQ(fileText(kSettingsFile), settingsFileText(defaultSettings()));
      } else {
        EXPECT_TRUE(fileText(kSettingsFile).ends_with(before.substr(before.find('[')))) << before;
      }
    });
  }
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
      run.script([&run] { run.pressKey(virtual_key::kEnter); });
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

// The device's walking gaits in the two movement modes: walking forward holds W in the side-step
// mode; walking backward drags the mouse with its button down in the turn mode.
struct MovementCase {
  std::int32_t moveMode;
  Gait gait;
};
constexpr MovementCase kMovementCases[] = {{0, Gait::kWalk}, {1, Gait::kBack}};

// Adds the events injected since the last look to `history` and returns them.
std::vector<InjectedEvent> takeEventsInto(ProgramRun& run, std::vector<InjectedEvent>& history) {
  const auto events = run.fake.input.takeEvents();
  history.insert(history.end(), events.begin(), events.end());
  return events;
}

// Starts the program in desktop mode with `moveMode` on a device at the default port, zeroed on
// an empty platform and then walking in `gait` until something is held.
ProgramRun& startWalking(const MovementCase& c, Device*& device,
                         std::vector<InjectedEvent>& history) {
  WalkState settings = defaultSettings();
  settings.appMode = 1;
  settings.moveMode = c.moveMode;
  saveSettings(settings, kSettingsFile);
  auto& run = *new ProgramRun();
  attachDevice(run, kDefaultPort);
  device = new Device(run.fake.serialPort);
  scriptFrames(run, *device, Gait::kEmpty, 50);
  run.script([&run] { run.pressKey(virtual_key::kEnter); });
  scriptFrames(run, *device, c.gait, 150);
  run.script([&run, &history] {
    EXPECT_EQ(getWalkState().walking, 1);
    takeEventsInto(run, history);
    EXPECT_NE(heldAfter(history), std::vector<std::string>{}) << "walking holds something";
  });
  return run;
}

// In a program of its own for each movement case, started walking (startWalking), runs `walk`,
// which scripts the rest and runs the program.
void forEachWalkingProgram(const std::function<void(const MovementCase&, ProgramRun&, Device*,
                                                    std::vector<InjectedEvent>&)>& walk) {
  for (const MovementCase& c : kMovementCases) {
    SCOPED_TRACE(c.moveMode);
    TemporaryFolder folder;
    runInChildProcess(folder.path(), [&c, &walk] {
      Device* device = nullptr;
      std::vector<InjectedEvent> history;
      ProgramRun& run = startWalking(c, device, history);
      walk(c, run, device, history);
    });
  }
}

// While the tray menu is open the menu's own loop runs the passes: the record keeps flowing at
// the device's pace, while what walking held is let go and stays so until the menu closes.
TEST(Application, TrayMenuKeepsTheRecordFlowingAndLetsGoOfWhatWalkingHeld) {
  forEachWalkingProgram([](const MovementCase& c, ProgramRun& run, Device* device,
                           std::vector<InjectedEvent>& history) {
    run.script([&run, &history, device, c] {
      run.fake.menu.scriptWhileOpen([&run, &history, device, c] {
        const std::size_t sentBefore = run.fake.datagrams.sent().size();
        for (int frame = 0; frame < 20; ++frame) {
          run.fake.sleeper.advance(kDeviceFramePeriodMs);
          device->send(c.gait);
          run.fake.windows.modalWork().runPass();
        }
        EXPECT_EQ(run.fake.datagrams.sent().size(), sentBefore + 20);
        takeEventsInto(run, history);
        EXPECT_EQ(heldAfter(history), std::vector<std::string>{});
      });
      run.rightClickTray();
    });
    scriptFrames(run, *device, c.gait, 20);
    run.script([&run, &history] {
      EXPECT_EQ(run.fake.menu.shown().size(), 1u);
      takeEventsInto(run, history);
      EXPECT_NE(heldAfter(history), std::vector<std::string>{}) << "walking holds again";
    });
    scriptExitFromTray(run);
    EXPECT_EQ(run.run(), 0);
  });
}

bool drewTextIn(const ProgramRun& run, Color color) {
  const auto& ops = run.fake.display.ops();
  return std::any_of(ops.begin(), ops.end(), [color](const DrawOp& op) {
    return op.op == DrawOpKind::text && op.color == color;
  });
}

constexpr Color kWalkingColor = 0xFFFF00;  // cyan
constexpr Color kStandingColor = 0xFFFFFF;

// A device that stops sending: the walking flag it left stays 1 (and goes on in the telemetry),
// but nothing may be held or injected until its frames come again.
TEST(Application, StalledStreamLetsGoOfEverythingAndFramesBringItBack) {
  forEachWalkingProgram([](const MovementCase& c, ProgramRun& run, Device* device,
                           std::vector<InjectedEvent>& history) {
    std::size_t sentAtStall = 0;
    run.script([&run, &history, &sentAtStall] {
      EXPECT_TRUE(drewTextIn(run, kWalkingColor));
      takeEventsInto(run, history);
      run.fake.display.clearOps();
      sentAtStall = run.fake.datagrams.sent().size();
      run.fake.sleeper.advance(FrameWatch::kStallTimeoutMs);
    });
    run.script([&run, &history, &sentAtStall] {
      const auto events = takeEventsInto(run, history);
      EXPECT_FALSE(events.empty());
      EXPECT_TRUE(std::all_of(events.begin(), events.end(), isRelease));
      EXPECT_EQ(heldAfter(history), std::vector<std::string>{});
      EXPECT_EQ(getWalkState().walking, 1);
      EXPECT_GT(run.fake.datagrams.sent().size(), sentAtStall) << "one datagram per pass";
      EXPECT_FALSE(drewTextIn(run, kWalkingColor)) << "the panel shows walking";
      EXPECT_TRUE(drewTextIn(run, kStandingColor));
    });
    for (int i = 0; i < 20; ++i) {
      run.script([&run] { EXPECT_EQ(run.fake.input.takeEvents(), std::vector<InjectedEvent>{}); });
    }
    scriptFrames(run, *device, c.gait, 10);
    run.script([&run] {
      const auto events = run.fake.input.takeEvents();
      EXPECT_TRUE(std::any_of(events.begin(), events.end(), [](const InjectedEvent& event) {
        return !isRelease(event);
      })) << "walking drives the game again";
      EXPECT_TRUE(drewTextIn(run, kWalkingColor));
    });
    scriptExitFromTray(run);

    EXPECT_EQ(run.run(), 0);
  });
}

// The device is pulled out mid-walk: everything is let go and the panel says so at once, nothing
// is sent while it is away, and plugged in again it connects by itself and drives the game again.
TEST(Application, UnpluggedDeviceLetsGoOfEverythingAndReconnectsByItself) {
  forEachWalkingProgram([](const MovementCase& c, ProgramRun& run, Device* device,
                           std::vector<InjectedEvent>& history) {
    std::size_t sentAtLoss = 0;
    run.script([&run] {
      run.fake.display.clearOps();
      run.fake.serialPort.unplug(kDefaultPort);
    });
    // Until the reader has noticed, the passes still drive the game as walking.
    scriptOnceTrue(
        run, [] { return getSensorLink().connected.load() == 0; },
        [&run, &history, &c, device, &sentAtLoss] {
          takeEventsInto(run, history);
          EXPECT_EQ(heldAfter(history), std::vector<std::string>{});
          EXPECT_TRUE(run.drewText("・・・未接続"));
          EXPECT_FALSE(run.fake.serialPort.isOpen());
          sentAtLoss = run.fake.datagrams.sent().size();
          // Away for a while: the attempts to connect fail, nothing is sent or injected.
          for (int second = 0; second < 3; ++second) {
            run.script([&run] { run.fake.sleeper.advance(1000); });
            run.script([&run, &sentAtLoss] {
              EXPECT_EQ(run.fake.datagrams.sent().size(), sentAtLoss);
              EXPECT_EQ(run.fake.input.takeEvents(), std::vector<InjectedEvent>{});
            });
          }
          run.script([&run] {
            EXPECT_EQ(run.fake.serialPort.openAttempts().size(), 4u) << "one a second";
            run.fake.serialPort.addPort(kDefaultPort);
            run.fake.display.clearOps();
            run.fake.sleeper.advance(1000);
          });
          scriptOnceTrue(
              run, [] { return getSensorLink().connected.load() == 1; },
              [&run, &c, device, &sentAtLoss] {
                EXPECT_TRUE(run.drewText("・・・接続済"));
                EXPECT_EQ(run.fake.serialPort.closes(), 1);
                // The walker still walked while the device came back, so its first zero
                // holds a step's loads: they step off, zero again with Enter and walk.
                scriptFrames(run, *device, Gait::kEmpty, 75);
                run.script([&run] { run.pressKey(virtual_key::kEnter); });
                scriptFrames(run, *device, c.gait, 150);
                run.script([&run, &sentAtLoss] {
                  EXPECT_GT(run.fake.datagrams.sent().size(), sentAtLoss);
                  const auto events = run.fake.input.takeEvents();
                  EXPECT_TRUE(std::any_of(events.begin(), events.end(),
                                          [](const InjectedEvent& e) { return !isRelease(e); }));
                });
                scriptExitFromTray(run);
              });
        });

    EXPECT_EQ(run.run(), 0);
  });
}

// No device at start-up: the connect button still tries at once, and the port is tried about once
// a second by itself, so a device plugged in later connects without the user.
TEST(Application, DeviceAbsentAtStartUpConnectsByItselfOncePluggedIn) {
  TemporaryFolder folder;
  runInChildProcess(folder.path(), [] {
    // While disconnected each action runs when the program waits, after the messages of the last.
    auto& run = *new ProgramRun();
    Device device(run.fake.serialPort);
    run.script([&run] { run.click(kConnectButton); });
    run.script([&run] {
      EXPECT_EQ(run.fake.serialPort.openAttempts(), (std::vector<int>{3, 3}));
      EXPECT_TRUE(run.drewText("・・・未接続"));
      run.fake.serialPort.addPort(kDefaultPort);
      run.fake.sleeper.advance(999);
    });
    run.script([] {});
    run.script([&run] {
      EXPECT_EQ(run.fake.serialPort.openAttempts().size(), 2u) << "not before a second";
      EXPECT_TRUE(run.fake.datagrams.sent().empty());
      run.fake.sleeper.advance(1);
      run.fake.display.actEveryPolls(kPollsPerAction);  // connected, it no longer waits
    });
    run.script([] {});
    scriptFrames(run, device, Gait::kStand, 5);
    run.script([&run] {
      EXPECT_EQ(run.fake.serialPort.openAttempts(), (std::vector<int>{3, 3, 3}));
      EXPECT_TRUE(run.drewText("・・・接続済"));
      EXPECT_FALSE(run.fake.datagrams.sent().empty());
    });
    scriptExitFromTray(run);

    EXPECT_EQ(run.run(), 0);
    EXPECT_EQ(std::count(run.fake.sleeper.sleeps().begin(), run.fake.sleeper.sleeps().end(), 500),
              1)
        << "the same wait for the first zero as the connect button";
  });
}

// A program in the tray has nowhere else to say why its port failed: the tip names the reason
// of the latest attempt, and drops it once the port opens.
TEST(Application, TrayTipSaysWhyThePortFailedUntilItOpens) {
  TemporaryFolder folder;
  runInChildProcess(folder.path(), [] {
    auto& run = *new ProgramRun();
    Device device(run.fake.serialPort);
    run.script([&run] {
      EXPECT_EQ(run.fake.tray.icons().at(0).tip, "KorvaneVeltrad — port 3: no such port");
      run.fake.serialPort.refusePort(kDefaultPort, "COM3 is in use by another program");
      run.fake.sleeper.advance(1000);
    });
    run.script([] {});
    run.script([&run] {
      EXPECT_EQ(run.fake.tray.icons().at(0).tip,
                "KorvaneVeltrad — COM3 is in use by another program");
      EXPECT_TRUE(run.drewText("・・・未接続"));
      run.fake.serialPort.addPort(kDefaultPort);
      run.fake.sleeper.advance(1000);
      run.fake.display.actEveryPolls(kPollsPerAction);
    });
    run.script([] {});
    scriptFrames(run, device, Gait::kStand, 2);
    run.script([&run] { EXPECT_EQ(run.fake.tray.icons().at(0).tip, "KorvaneVeltrad"); });
    scriptExitFromTray(run);
    EXPECT_EQ(run.run(), 0);
  });
}

}  // namespace

namespace {

const FocusedWindow kKeyGame{"game.x86_64", "KeyGame", "keygame", "Key Game", false};
const FocusedWindow kEditor{"editor", "Editor", "editor", "notes", false};
const FocusedWindow kOwnPanel{"veltrad", "", "", "Veltrad", true};

// The focus moving to a program with a profile lets go of whatever walking held before anything
// else, then walks with the profile's keys; the panel taking the focus changes nothing, so an
// edit there lands in the profile; another program brings the main keys back, and the main
// settings file keeps its own values.
TEST(Application, FocusOnAProgramWithAProfileLetsGoThenWalksWithItsKeys) {
  TemporaryFolder folder;
  runInChildProcess(folder.path(), [] {
    std::filesystem::create_directory("profiles");
    std::ofstream("profiles/keys.ini")
        << "[match]\nclass=KeyGame\n[emulation]\nmoveFrontKeyCode=73\n";
    constexpr std::uint16_t kKeyI = 73;
    std::vector<InjectedEvent> history;
    Device* device = nullptr;
    ProgramRun& run = startWalking({0, Gait::kWalk}, device, history);
    const float mainThresholdFL = defaultSettings().thresholdFL;
    run.script([&run, &history] {
      run.fake.focus.focus(kKeyGame);
      const auto events = takeEventsInto(run, history);
      EXPECT_FALSE(events.empty());
      EXPECT_TRUE(std::all_of(events.begin(), events.end(), isRelease));
      EXPECT_EQ(heldAfter(history), std::vector<std::string>{}) << "let go at the switch";
      EXPECT_EQ(run.fake.tray.icons().at(0).tip, "Veltrad — keys");
      run.fake.focus.focus(kOwnPanel);
    });
    run.script([&run] { run.click(kThresholdFLUpButton); });
    scriptFrames(run, *device, Gait::kWalk, 50);
    run.script([&run, &history] {
      takeEventsInto(run, history);
      EXPECT_EQ(heldAfter(history), std::vector<std::string>{"key " + std::to_string(kKeyI)});
      run.fake.focus.focus(kEditor);
      EXPECT_EQ(run.fake.tray.icons().at(0).tip, "KorvaneVeltrad");
    });
    scriptFrames(run, *device, Gait::kWalk, 50);
    run.script([&run, &history] {
      takeEventsInto(run, history);
      EXPECT_EQ(heldAfter(history), std::vector<std::string>{"key " + std::to_string(kKeyW)});
    });
    scriptExitFromTray(run);
    EXPECT_EQ(run.run(), 0);
    WalkState saved;
    loadSettings(saved, kSettingsFile);
    EXPECT_EQ(saved.thresholdFL, mainThresholdFL);
    EXPECT_EQ(saved.moveFrontKeyCode, kKeyW);
    WalkState profile = saved;
    applyProfileSettingsText(profile, fileText("profiles/keys.ini"));
    EXPECT_EQ(profile.moveFrontKeyCode, kKeyI);
    EXPECT_EQ(profile.thresholdFL, stepped(mainThresholdFL, 1.0));
  });
}

// The menu's submenu as the user sees it at that moment: the rule in force checked.
std::vector<MenuItem> profileRows(const ProgramRun& run) {
  return run.fake.menu.shown().back().items.at(2).submenu;
}

// The tray menu's profile submenu: pinning a profile holds it whatever is in front, 標準 holds
// the main settings, 自動 follows the focus again; 新規… makes a profile for the last program in
// front that is not ours, from the settings in force. While the menu is open, focus moving to
// the menu itself switches nothing.
TEST(Application, TheTrayMenuPinsProfilesAndMakesANewOneForTheLastProgramInFront) {
  TemporaryFolder folder;
  runInChildProcess(folder.path(), [] {
    std::filesystem::create_directory("profiles");
    std::ofstream("profiles/keys.ini")
        << "[match]\nclass=KeyGame\n[emulation]\nmoveFrontKeyCode=73\n";
    auto& run = *new ProgramRun();
    const FocusedWindow ownMenu{"veltrad", "", "", "", true};
    // No device is plugged in here: the tip also says why the port failed, after the profile.
    const auto tip = [&run] {
      const std::string text = run.fake.tray.icons().at(0).tip;
      return text.substr(0, text.find(" — port "));
    };
    const auto choose = [&run](std::uint32_t command) {
      run.fake.menu.scriptChoice(command);
      run.rightClickTray();
    };
    run.script([&] {
      run.fake.focus.focus(kEditor);
      run.fake.menu.scriptWhileOpen([&] { run.fake.focus.focus(ownMenu); });
      choose(kCommandProfilePinFirst);  // keys, the only profile
    });
    run.script([&] {
      EXPECT_EQ(tip(), "Veltrad — keys");
      const auto rows = profileRows(run);
      ASSERT_EQ(rows.size(), 4u);
      EXPECT_EQ(rows[0], commandItem(kCommandProfileFollowFocus, "自動", true));
      EXPECT_EQ(rows[2], commandItem(kCommandProfilePinFirst, "keys"));
      run.fake.focus.focus(kEditor);
      EXPECT_EQ(tip(), "Veltrad — keys") << "pinned whatever is in front";
      choose(kCommandProfileMain);
    });
    run.script([&] {
      EXPECT_EQ(profileRows(run)[2], commandItem(kCommandProfilePinFirst, "keys", true));
      run.fake.focus.focus(kKeyGame);
      EXPECT_EQ(tip(), "KorvaneVeltrad") << "the main settings whatever is in front";
      choose(kCommandProfileFollowFocus);
    });
    run.script([&] {
      EXPECT_EQ(profileRows(run)[1], commandItem(kCommandProfileMain, "標準", true));
      EXPECT_EQ(tip(), "Veltrad — keys") << "follows the focus again";
      run.fake.focus.focus(kEditor);
      run.fake.focus.focus(kOwnPanel);
      choose(kCommandProfileNew);
    });
    run.script([&] {
      const std::string made = fileText("profiles/editor.ini");
      EXPECT_NE(made.find("exe=editor"), std::string::npos) << made;
      EXPECT_NE(made.find("class=Editor"), std::string::npos) << made;
      EXPECT_EQ(tip(), "Veltrad — editor");
      choose(kCommandExit);
    });
    EXPECT_EQ(run.run(), 0);
    const auto rows = profileRows(run);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[2].text, "editor");
    EXPECT_EQ(rows[3].text, "keys");
  });
}

// ログイン時に起動 shows whether the program starts with the session and turns it on and off;
// started that way the program is in the tray with no window until 表示.
TEST(Application, TheTrayMenuTurnsTheStartWithTheSessionOnAndOffAndThatStartShowsNoWindow) {
  TemporaryFolder folder;
  runInChildProcess(folder.path(), [] {
    auto& run = *new ProgramRun();
    run.startInTray = true;
    const auto startRow = [&run] { return run.fake.menu.shown().back().items.at(3); };
    run.script([&run] {
      EXPECT_EQ(run.windowState(), "hidden");
      run.fake.menu.scriptChoice(kCommandStartWithSession);
      run.rightClickTray();
    });
    run.script([&] {
      EXPECT_EQ(startRow(), commandItem(kCommandStartWithSession, "ログイン時に起動", false));
      EXPECT_TRUE(run.fake.autostart.isOn());
      run.fake.menu.scriptChoice(kCommandStartWithSession);
      run.rightClickTray();
    });
    run.script([&] {
      EXPECT_TRUE(startRow().checked);
      EXPECT_FALSE(run.fake.autostart.isOn());
      run.fake.menu.scriptChoice(kCommandShow);
      run.rightClickTray();
    });
    run.script([&run] {
      EXPECT_EQ(run.windowState(), "shown");
      EXPECT_TRUE(run.drewText("・・・未接続"));
    });
    scriptExitFromTray(run);
    EXPECT_EQ(run.run(), 0);
  });
}

// The settings file edited outside while the program runs: the panel shows the edit at once,
// and the exit keeps it together with the change the user made on the panel before it.
TEST(Application, SettingsFileEditedOutsideIsShownAtOnceAndKeptWithThePanelsChanges) {
  TemporaryFolder folder;
  runInChildProcess(folder.path(), [] {
    auto& run = *new ProgramRun();
    WalkState edited = defaultSettings();
    edited.walkFThreshold = 0.12f;
    edited.oscEnabled = true;
    run.script([&run] { run.click(kThresholdFLUpButton); });
    run.script([&run, &edited] {
      std::ofstream(kSettingsFile, std::ios::binary) << settingsFileText(edited);
      run.fake.display.clearOps();
      run.fake.sleeper.advance(kDeviceFramePeriodMs);  // the panel shows values once a frame
      run.fake.folders.changed();
    });
    run.script([&run] { EXPECT_TRUE(run.drewText("0.120000")) << "the panel shows the edit"; });
    scriptExitFromTray(run);
    EXPECT_EQ(run.run(), 0);
    const auto& watched = run.fake.folders.watched;
    for (const std::string folder : {".", "./profiles"}) {
      EXPECT_NE(std::find(watched.begin(), watched.end(), folder), watched.end()) << folder;
    }
    WalkState expected = edited;
    expected.thresholdFL = stepped(expected.thresholdFL, 1.0);
    EXPECT_EQ(fileText(kSettingsFile), settingsFileText(expected));
  });
}

}  // namespace
