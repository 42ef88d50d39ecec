#include "app/application.h"

#include <chrono>
#include <cstdint>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "locomotion/walk_state.h"
#include "output/key_emulator.h"
#include "output/osc_destination.h"
#include "output/osc_locomotion.h"
#include "output/telemetry_sender.h"
#include "panel/ui_ex.h"
#include "platform/platform.h"
#include "platform/window_messages.h"
#include "resources/resources.h"
#include "sensor/frame_watch.h"
#include "sensor/sensor_link.h"
#include "sensor/serial_reader.h"

namespace {

// The main window: outer size in pixels, a fixed frame with caption, system menu and minimise
// box (no sizing border, no maximise box), and the dark panel background.
constexpr int kWindowWidth = 440;
constexpr int kWindowHeight = 475;
constexpr std::uint32_t kWindowStyle = kStyleCaption | kStyleSystemMenu | kStyleMinimizeBox;
constexpr Color kPanelBackground = 0x191919;

constexpr int kTrayIconId = 0;
// The longest time between two processing passes while the port is open, in milliseconds.
constexpr int kPassPeriodMs = 1;
// The name the user sees on the tray tip and on the refusal message.
constexpr std::string_view kProductName = "KorvaneVeltrad";
constexpr std::string_view kAlreadyRunning = "すでに起動しています";

// While disconnected, the port shown on the panel is tried this often, so that a device plugged
// in (again) connects by itself.
constexpr std::int64_t kReconnectIntervalMs = 1000;

// The outer top-left corner that centres the window on a screen of `screen` pixels, computed in
// double precision and truncated toward zero.
Point centredPosition(Size screen) {
  return {static_cast<int>(screen.width * 0.5 - kWindowWidth * 0.5),
          static_cast<int>(screen.height * 0.5 - kWindowHeight * 0.5)};
}

// One run of the program. Of the objects it owns the panel comes first, so it is built before
// anything else and destroyed last; its destruction saves the settings.
class Application final : public SessionListener {
 public:
  Application(Platform& platform, SensorLink& link, WalkState& state, const OscOption& oscOption)
      : platform_(platform),
        link_(link),
        state_(state),
        panel_(platform, link, state),
        telemetry_(platform.datagrams),
        keys_(platform.input),
        oscOption_(oscOption) {
    panel_.letGoOfInput = [this] {
      keys_.releaseAll();
      stepOsc(false);
    };
  }

  // Brings everything up, in the order the parts rely on. False when another copy runs: then
  // nothing was created and no settings were loaded, so none are saved either.
  bool startUp() {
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
    platform_.tray.add(panel_.handle, kTrayIconId, kIconResource, kProductName);
    // From here on a request to end goes through the exit command, which needs the window.
    platform_.session.listen(this);
    panel_.loadStartupSettings();
    openPort(link_, state_.comID, platform_.serialPort, platform_.sleeper,
             platform_.windows.wakeSignal());
    nextReconnectMs_ = platform_.sleeper.nowMilliseconds() + kReconnectIntervalMs;
    panel_.buildPanel();
    telemetry_.open();
    // The first showing sends the size message that puts the panel's widgets in place.
    panel_.shown = true;
    platform_.windows.showWindow(panel_.handle, kShowShow);
    keys_.prepare(state_);
    startOsc();
    return true;
  }

  // Polls until the quit message and returns its exit code. Each pass notices a lost device and
  // refreshes the panel, then handles one waiting message or, while the port is open, processes
  // the current sample and waits for the next device frame, a message or the end of the pass
  // period, whichever comes first; without a port it waits for a message or the next
  // reconnection attempt.
  int runLoop() {
    WindowSystem& windows = platform_.windows;
    for (;;) {
      // The watchdog let go of everything while the loop was stuck: what is still wanted is
      // pressed again.
      if (platform_.watchdog.heartbeat()) {
        panel_.letGoOfInput();
      }
      letGoOfLostDevice();
      panel_.refreshPanel(frames_.inputLive());
      WindowMessage message;
      if (windows.peekMessage(message)) {
        if (!windows.getMessage(message)) {
          return static_cast<int>(message.wParam);
        }
        windows.dispatchMessage(message);
      } else if (link_.connected.load(std::memory_order_relaxed) == 0) {
        // A VR app keeps moving on its last values: without input they must be 0.
        stepOsc(false);
        waitForMessageOrReconnect();
      } else {
        processSample();
        windows.waitMessageFor(kPassPeriodMs);
      }
    }
  }

  void shutDown() {
    telemetry_.close();
    // No key or mouse button may stay down in the target program once we are gone, and no VR
    // app may walk on.
    keys_.releaseAll();
    if (osc_) {
      osc_->stop();
      platform_.osc.close();
    }
    // Still listening while keys are released: a display lost meanwhile saves the settings.
    platform_.session.listen(nullptr);
    platform_.instanceGuard.release();
  }

 private:
  void endRequested() override {
    platform_.windows.postMessage(panel_.handle, kMessageCommand, kCommandExit, 0);
  }

  void sessionEnding() override {
    keys_.releaseAll();
    panel_.saveSettingsFile();
  }

  // Nothing can be released on a display that is gone; the settings at least survive.
  void displayLost() override { panel_.saveSettingsFile(); }

  void showRequested() override { panel_.onCommand(kCommandShow, 0); }

  // Works on whatever the link holds now; the update itself tells a new device frame from a
  // repeated one.
  void processSample() {
    const bool newFrame = state_.updateLocomotion(link_);
    frames_.observePass(newFrame, platform_.sleeper.nowMilliseconds());
    telemetry_.send(state_);
    keys_.step(state_, frames_.inputLive());
    stepOsc(frames_.inputLive());
  }

  // The reader found the device gone: the port is let go at once, with everything the key
  // emulator held, and the panel says so.
  void letGoOfLostDevice() {
    if (link_.lineLost.load(std::memory_order_acquire) == 0) {
      return;
    }
    closeLostPort(link_);
    frames_.forgetFrames();
    keys_.releaseAll();
    stepOsc(false);
    panel_.showConnection();
    nextReconnectMs_ = platform_.sleeper.nowMilliseconds() + kReconnectIntervalMs;
  }

  // Without a port nothing changes until a message comes or the device comes back, so the loop
  // waits for the one or the next attempt to connect, instead of spinning a core.
  void waitForMessageOrReconnect() {
    const std::int64_t now = platform_.sleeper.nowMilliseconds();
    if (now < nextReconnectMs_) {
      platform_.windows.waitMessageFor(static_cast<int>(nextReconnectMs_ - now));
      return;
    }
    nextReconnectMs_ = now + kReconnectIntervalMs;
    panel_.connect();
  }

  // The OSC output runs when the settings file or the command line switches it on and its
  // destination is well formed; otherwise it stays off, with one line on stderr saying why.
  void startOsc() {
    if (!oscOption_.on && state_.oscEnabled != 1) {
      return;
    }
    std::string error;
    const std::optional<OscDestination> destination = parseOscDestination(
        oscOption_.host.value_or(state_.oscHost), oscOption_.port.value_or(state_.oscPort), error);
    if (!destination) {
      std::cerr << "veltrad: OSC output off: " << error << '\n';
      return;
    }
    if (platform_.osc.open(destination->host, destination->port)) {
      osc_.emplace(platform_.osc);
    }
  }

  void stepOsc(bool inputLive) {
    if (osc_) {
      osc_->step(state_, monotonicSeconds(), inputLive);
    }
  }

  static double monotonicSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }

  Platform& platform_;
  SensorLink& link_;
  WalkState& state_;
  UIEx panel_;
  TelemetrySender telemetry_;
  KeyEmulator keys_;
  FrameWatch frames_;
  // When the loop next tries to connect while disconnected (sleeper's clock).
  std::int64_t nextReconnectMs_ = 0;
  OscOption oscOption_;
  std::optional<OscLocomotion> osc_;  // while the OSC output is on
};

}  // namespace

int runApplication(Platform& platform, const OscOption& osc) {
  Application application(platform, getSensorLink(), getWalkState(), osc);
  if (!application.startUp()) {
    return 0;
  }
  const int exitCode = application.runLoop();
  application.shutDown();
  return exitCode;
}
