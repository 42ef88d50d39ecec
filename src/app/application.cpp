#include "app/application.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/device.h"
#include "app/outputs.h"
#include "common/report_line.h"
#include "graph/graph_window.h"
#include "locomotion/walk_state.h"
#include "panel/ui_ex.h"
#include "platform/platform.h"
#include "platform/window_messages.h"
#include "profiles/profile_switcher.h"
#include "resources/resources.h"
#include "sensor/sensor_link.h"
#include "settings/settings_file.h"

namespace {

// The main window: outer size in pixels, a fixed frame with caption, system menu and minimise
// box (no sizing border, no maximise box), and the dark panel background.
constexpr int kWindowWidth = 440;
constexpr int kWindowHeight = 475;
constexpr std::uint32_t kWindowStyle = kStyleCaption | kStyleSystemMenu | kStyleMinimizeBox;
constexpr Color kPanelBackground = 0x191919;

// The folders of the settings file and of the profiles, watched for edits made outside.
const std::vector<std::string> kSettingsFolders = {".", kProfilesFolder};

// The name the user sees on the tray tip and on the refusal message.
constexpr std::string_view kProductName = "KorvaneVeltrad";
constexpr std::string_view kAlreadyRunning = "すでに起動しています";

// The outer top-left corner that centres the window on a screen of `screen` pixels, computed in
// double precision and truncated toward zero.
Point centredPosition(Size screen) {
  return {static_cast<int>(screen.width * 0.5 - kWindowWidth * 0.5),
          static_cast<int>(screen.height * 0.5 - kWindowHeight * 0.5)};
}

// One run of the program: the device, the panel and the outputs, the settings file read at
// start and saved on every way out, and the loop between.
class Application final : public SessionListener, private ModalPass {
 public:
  Application(Platform& platform, SensorLink& link, WalkState& state,
              const OutputOptions& outputOptions)
      : platform_(platform),
        device_(platform, link, state),
        panel_(platform, link, state),
        outputs_(platform, state, outputOptions),
        graph_(platform, state, link.tap, outputs_.walkIntent()),
        profiles_(state, kProfilesFolder, reportLine,
                  {[this] { outputs_.letGo(now()); },
                   [this](const std::string& name) { profileSwitched(name); }}) {
    panel_.connectRequested = [this] {
      device_.connect();
      panel_.showConnection();
      showTrayTip();
    };
    panel_.letGoOfInput = [this] { outputs_.letGo(now()); };
    panel_.graphRequested = [this] { graph_.showGraph(); };
    panel_.trayMenuState = [this] { return trayMenuState(); };
    panel_.trayCommand = [this](std::uint32_t command) { trayCommand(command); };
  }
  ~Application() { platform_.windows.modalWork().set(nullptr); }
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // Brings everything up, in the order the parts rely on. False when another copy runs: then
  // nothing was created and no settings were loaded, so none are saved either.
  bool startUp(bool inTray) {
    if (!platform_.instanceGuard.acquire()) {
      platform_.messageBox.show(kAlreadyRunning, kProductName);
      return false;
    }
    const Point at = centredPosition(platform_.windows.screenSize());
    panel_.create(platform_.windows, kIconResource, kCursorArrow, kPanelBackground, "win",
                  "Veltrad", kWindowStyle, at.x, at.y, kWindowWidth, kWindowHeight);
    // The window's own mouse notifications then carry identifiers 0 to 7, which the panel's
    // command handler ignores.
    panel_.id = 0;
    platform_.tray.add(panel_.handle, kMainTrayIconId, kIconResource, kProductName);
    // From here on a request to end goes through the exit command, which needs the window.
    platform_.session.listen(this);
    platform_.windows.modalWork().set(this);
    profiles_.load(kStartupSettingsPath);
    settingsLoaded_ = true;
    platform_.folders.watch(kSettingsFolders);
    platform_.focus.listen([this](const FocusedWindow& window) { profiles_.focusChanged(window); });
    device_.connect();
    showTrayTip();
    panel_.buildPanel();
    graph_.createWindow(panel_.handle);
    outputs_.openTelemetry();
    // The first showing sends the size message that puts the panel's widgets in place; started
    // in the tray, the tray's 表示 is that first showing.
    if (!inTray) {
      panel_.shown = true;
      platform_.windows.showWindow(panel_.handle, kShowShow);
    }
    outputs_.prepareInput();
    return true;
  }

  // Runs passes until the quit message and returns its exit code. Each turn runs a pass, waits
  // for a message, a frame or the next pass's time, whichever comes first, and handles the
  // messages that wait, if any. A turn with nothing new costs one pass and one wait.
  int runLoop() {
    WindowSystem& windows = platform_.windows;
    for (;;) {
      if (!windows.waitMessageFor(runPass(PassKind::kMainLoop))) {
        continue;
      }
      WindowMessage message;
      while (windows.peekMessage(message)) {
        if (!windows.getMessage(message)) {
          return static_cast<int>(message.wParam);
        }
        windows.dispatchMessage(message);
      }
    }
  }

  void shutDown() {
    platform_.focus.listen(nullptr);
    outputs_.close();
    saveStartupSettings();
    // Still listening while keys are released: a display lost meanwhile saves the settings.
    platform_.session.listen(nullptr);
    platform_.instanceGuard.release();
  }

 private:
  void endRequested() override {
    endPending_ = true;
    platform_.windows.postMessage(panel_.handle, kMessageCommand, kCommandExit, 0);
  }

  // A pass while a menu or dialog waits for the user.
  int run() override { return runPass(PassKind::kWhileModal); }

  // The main loop's pass, or one while a menu or dialog waits for the user: then the record and
  // the panel keep flowing, while the keys and OSC stay let go (the menu or dialog has the
  // user's attention) and no connection is tried (its wait would freeze what is open).
  enum class PassKind { kMainLoop, kWhileModal };

  // One pass of the program's work at one reading of the clock, in milliseconds; returns how
  // long the loop may wait for the next. The order matters: the device is read before the
  // outputs step on what it found, and the windows paint last, after the record went out.
  int runPass(PassKind kind) {
    const bool modal = kind == PassKind::kWhileModal;
    const std::int64_t startMs = now();
    letGoAfterTheWatchdog(startMs);
    takeOutsideEdits();
    const DevicePass pass =
        device_.poll(startMs, modal ? Device::Attempts::kNone : Device::Attempts::kWhenDue);
    if (pass.connectionChanged) {
      panel_.showConnection();
    }
    if (pass.connectionChanged || pass.attempted) {
      showTrayTip();
    }
    outputs_.step(pass, pass.atMs, modal ? Outputs::Input::kHeld : Outputs::Input::kFollowsWalking);
    graph_.observePass(pass.newFrame, pass.connectionChanged, pass.atMs);
    panel_.refreshPanel(device_.inputLive(), pass.atMs);
    graph_.refreshGraph(pass.atMs);
    return device_.msUntilNextPass(pass.atMs);
  }

  bool endPending() override { return endPending_; }

  void sessionEnding() override {
    outputs_.letGo(now());
    saveStartupSettings();
  }

  // Nothing can be released on a display that is gone; the settings at least survive.
  void displayLost() override { saveStartupSettings(); }

  void showRequested() override { panel_.onCommand(kCommandShow, 0); }

  // Only a run that read the settings file writes it back: a refused second copy must not
  // overwrite the running copy's file. The main settings go to it, the profiles' to theirs.
  void saveStartupSettings() {
    if (settingsLoaded_) {
      profiles_.save(kStartupSettingsPath);
    }
  }

  // A settings or profile file was edited outside while the program runs: the edit is taken at
  // once, so the panel shows it and the next save keeps it.
  void takeOutsideEdits() {
    if (!platform_.folders.takeChanged()) {
      return;
    }
    // The profiles folder may have just been made.
    platform_.folders.watch(kSettingsFolders);
    if (profiles_.takeOutsideEdits(kStartupSettingsPath)) {
      outputs_.takeSettings();
      panel_.showStateLabels();
    }
  }

  // Other settings are in force: said once in a report line and on the tray tip, and shown on
  // the panel's state labels and the graph.
  void profileSwitched(const std::string& name) {
    reportLine("veltrad", (name.empty() ? "main settings" : "profile " + name));
    profileName_ = name;
    showTrayTip();
    outputs_.takeSettings();
    panel_.showStateLabels();
    graph_.showProfile(name);
  }

  TrayMenuState trayMenuState() const {
    TrayMenuState menu;
    for (const Profile& profile : profiles_.profiles()) {
      menu.profiles.push_back(profile.name);
    }
    menu.followsFocus = profiles_.choice() == ProfileSwitcher::Choice::kFollowFocus;
    menu.pinned = profiles_.pinned();
    menu.startsWithSession = platform_.autostart.isOn();
    return menu;
  }

  void trayCommand(std::uint32_t command) {
    const std::vector<Profile>& profiles = profiles_.profiles();
    if (command == kCommandStartWithSession) {
      platform_.autostart.set(!platform_.autostart.isOn());
    } else if (command == kCommandProfileFollowFocus) {
      profiles_.followFocus();
    } else if (command == kCommandProfileMain) {
      profiles_.useMain();
    } else if (command == kCommandProfileNew) {
      if (!profiles_.createForLastWindow()) {
        reportLine("veltrad", "no other program's window was in focus yet to make a profile for");
      }
    } else if (command >= kCommandProfilePinFirst &&
               command < kCommandProfilePinFirst + profiles.size()) {
      const std::string name = profiles[command - kCommandProfilePinFirst].name;
      profiles_.pin(name);
    }
  }

  // Tells the watchdog that passes run. When it had let go of everything because none ran for a
  // while, the outputs forget what they held, so what walking still wants is pressed again.
  void letGoAfterTheWatchdog(std::int64_t nowMs) {
    if (platform_.watchdog.heartbeat()) {
      outputs_.letGo(nowMs);
    }
  }

  std::int64_t now() { return platform_.sleeper.nowMilliseconds(); }

  // The tray tip names the profile in force and why the port failed: a program in the tray
  // has no other place where a user looks, and the panel has no tooltips. Set only when it
  // changes.
  void showTrayTip() {
    std::string tip =
        profileName_.empty() ? std::string(kProductName) : "Veltrad — " + profileName_;
    if (const std::string failure = device_.portFailure(); !failure.empty()) {
      tip += " — " + failure;
    }
    if (tip != trayTip_) {
      trayTip_ = tip;
      platform_.tray.setTip(tip);
    }
  }

  Platform& platform_;
  Device device_;
  UIEx panel_;
  Outputs outputs_;
  GraphWindow graph_;
  ProfileSwitcher profiles_;
  bool settingsLoaded_ = false;
  std::string profileName_;  // empty while the main settings are in force
  std::string trayTip_{kProductName};
  // An end was requested: the exit command is on its way through the message queue.
  bool endPending_ = false;
};

}  // namespace

int runApplication(Platform& platform, const OutputOptions& options, bool startInTray) {
  Application application(platform, getSensorLink(), getWalkState(), options);
  if (!application.startUp(startInTray)) {
    return 0;
  }
  const int exitCode = application.runLoop();
  application.shutDown();
  return exitCode;
}
