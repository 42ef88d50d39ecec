#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "locomotion/walk_state.h"
#include "panel/panel_layout.h"
#include "platform/platform.h"
#include "resources/resources.h"
#include "settings/settings_file_dialog.h"
#include "ui/repaint_gate.h"
#include "ui/ui_button.h"
#include "ui/ui_text.h"
#include "ui/ui_window.h"

struct SensorLink;

// The main window and its control panel: every button and value display,
// the live display of the walking state, the commands of the buttons and the
// tray menu, and the window's own frame behaviour (hide to the tray on close,
// or end where no tray shows the icon; Enter re-zeroes the sensors; G opens
// the graph). Widget
// positions are client coordinates of the main window, in pixels; the table
// of every widget is panel_layout.h.
class UIEx final : public UI_Window {
 public:
  // No window exists yet.
  UIEx(Platform& platform, SensorLink& link, WalkState& state);
  UIEx(const UIEx&) = delete;
  UIEx& operator=(const UIEx&) = delete;

  // Creates the window of every widget inside the main window (all at (0, 0)
  // until the first size message places them), with their initial texts.
  void buildPanel();
  // How often numbers that move on every device frame are shown again, in milliseconds: ten
  // times a second, as often as one reads a changing number. Faster costs painting and shows
  // nothing more.
  static constexpr std::int64_t kNumberPeriodMs = 100;

  // Brings the value displays up to date with the walking state at `nowMs` (Sleeper clock), and
  // paints those that changed: a change of state (walking, a side armed, a mode, the step count)
  // at most once a screen frame (kRepaintPeriodMs), numbers alone at most once a
  // kNumberPeriodMs, after a command or showConnection at once. Does nothing while the window is
  // hidden. The loads show walking only while `inputLive` (FrameWatch): a stalled or lost device's
  // last walking flag drives nothing.
  void refreshPanel(bool inputLive, std::int64_t nowMs);
  // What the connect button asks for: a connection on the port number shown. The connection
  // label is rewritten afterwards through showConnection.
  std::function<void()> connectRequested;
  // Rewrites the connection label, after the link was lost for example.
  void showConnection();
  // Rewrites the labels that follow the port number, the modes and the
  // automatic calibration, after other settings came into force; the live
  // values show the new settings at the next refresh.
  void showStateLabels();

  // Called before the panel opens something that waits for the user (the tray menu, a file
  // dialog), which has the user's attention until it closes, and before the exit command takes
  // the window down: whatever the outputs hold is let go first. The next pass takes walking up
  // again.
  std::function<void()> letGoOfInput;
  // What the tray menu's graph item and the G key ask for: the graph window shown.
  std::function<void()> graphRequested;
  // What the tray menu shows beyond the panel's own items (profiles, starting with the session),
  // asked each time it opens; unset, the menu shows the defaults.
  std::function<TrayMenuState()> trayMenuState;
  // The tray menu's commands that are not the panel's own (profiles, starting with the session).
  std::function<void(std::uint32_t command)> trayCommand;

  void onTrayNotify(WParam wParam, LParam lParam) override;
  void onClose() override;
  void onSize() override;
  void onMouseWheel(WParam wParam) override;
  void onCommand(WParam wParam, LParam lParam) override;
  void onKeyDown(WParam wParam, LParam lParam) override;

  // The widgets, in declaration order; buildPanel creates them in another
  // order (panel_layout.cpp).
  UI_Button connectButton;
  UI_Text comLabel;
  UI_Button comUpButton;
  UI_Text comIDText;
  UI_Button comDownButton;
  UI_Text connectionText;
  UI_Text appModeText;
  UI_Button appModeButton;
  UI_Text moveModeText;
  UI_Button moveModeButton;
  UI_Text sensorValuesLabel;
  UI_Button calibrateButton;
  UI_Button resetMaxButton;
  UI_Text loadText[WalkState::kSensorCount];
  UI_Text loadSlashLabel[WalkState::kSensorCount];
  UI_Text loadMaxText[WalkState::kSensorCount];
  UI_Button autoCalibrationButton;
  UI_Text autoCalibrationText;
  UI_Text leftAverageLabel;
  UI_Text leftAverageText;
  UI_Text rightAverageLabel;
  UI_Text rightAverageText;
  UI_Text leftSideLabel;
  UI_Text leftSideText;
  UI_Text rightSideLabel;
  UI_Text rightSideText;
  UI_Text motionLevelLabel;
  UI_Text motionLevelText;
  UI_Text headingLabel;
  UI_Text headingXSignText;
  UI_Text headingXText;
  UI_Text headingCommaLabel;
  UI_Text headingYSignText;
  UI_Text headingYText;
  UI_Text angleLabel;
  UI_Text angleSignText;
  UI_Text angleText;
  UI_Text headingThresholdLabel;
  UI_Text thresholdLSignLabel;
  UI_Text thresholdLText;
  UI_Text thresholdFLSignLabel;
  UI_Text thresholdFLText;
  UI_Text thresholdFRSignLabel;
  UI_Text thresholdFRText;
  UI_Text thresholdRSignLabel;
  UI_Text thresholdRText;
  UI_Button thresholdLUpButton;
  UI_Button thresholdLDownButton;
  UI_Button thresholdFLUpButton;
  UI_Button thresholdFLDownButton;
  UI_Button thresholdFRUpButton;
  UI_Button thresholdFRDownButton;
  UI_Button thresholdRUpButton;
  UI_Button thresholdRDownButton;
  UI_Text walkFThresholdLabel;
  UI_Text walkFThresholdText;
  UI_Button walkFThresholdUpButton;
  UI_Button walkFThresholdDownButton;
  UI_Text walkSpeedLabel;
  UI_Button walkSpeedFBDownButton;
  UI_Text walkSpeedFBLabel;
  UI_Text walkSpeedFBText;
  UI_Button walkSpeedFBUpButton;
  UI_Button walkSpeedLRDownButton;
  UI_Text walkSpeedLRLabel;
  UI_Text walkSpeedLRText;
  UI_Button walkSpeedLRUpButton;
  UI_Text rotationSpeedLabel;
  UI_Button rotationSpeedDownButton;
  UI_Text rotationSpeedText;
  UI_Button rotationSpeedUpButton;
  UI_Text numStepText;
  UI_Button numStepResetButton;
  UI_Text numStepUnitLabel;
  UI_Button loadSettingsButton;
  UI_Button saveSettingsButton;

  SettingsFileDialog settingsDialog;

  // The walking-state values the live displays show, the change record of their repaint gate:
  // the numbers (loads, maxima, averages, heading, thresholds, speeds) as their bit patterns,
  // so that a not-a-number equals itself and -0 differs from 0 (they print differently), and
  // the states that pick colours and the step count.
  struct LiveValues {
    static constexpr std::size_t kNumberCount = 2 * WalkState::kSensorCount + 14;
    std::array<std::uint32_t, kNumberCount> numberBits{};
    std::int32_t walking = 0;  // only while input is live
    std::int32_t leftArmed = 0;
    std::int32_t rightArmed = 0;
    std::int32_t appMode = 0;
    std::int32_t moveMode = 0;
    std::int32_t numStep = 0;
    bool operator==(const LiveValues&) const = default;
  };

 private:
  // Shows `now` on the live displays, formatting only the numbers that changed since the last
  // refresh.
  void showLiveValues(const LiveValues& now);
  // How long after the last showing `now` may show.
  std::int64_t livePeriodMs(const LiveValues& now) const;
  void letGoOfWhatWalkingHolds();
  // Gives `display` its text and colour; when either changed, whether the paint must erase
  // first: a text that got shorter is painted on a wiped box, so no tail of the longer one
  // stays visible.
  std::optional<bool> assignDisplay(UI_Text& display, std::string text, Color color);
  // For commands: assigns and invalidates the display when it changed.
  void setDisplay(UI_Text& display, std::string text, Color color);
  void setDisplay(UI_Text& display, std::string text) {
    setDisplay(display, std::move(text), display.textColor);
  }
  // For the live display: assigns, and notes the display for the refresh's one repaint of all
  // that changed.
  void showOnDisplay(UI_Text& display, std::string text, Color color);
  void showOnDisplay(UI_Text& display, std::string text) {
    showOnDisplay(display, std::move(text), display.textColor);
  }
  std::string stateLabelText(StateLabel label) const;
  void showMainWindow();

  Platform& platform_;
  SensorLink& link_;
  WalkState& state_;
  // What the live displays show; nothing until the first refresh and after a command.
  RepaintGate<LiveValues> liveGate_;
  // The live displays given a new text or colour since the last refresh painted them.
  std::vector<WindowSystem::Repaint> displayRepaints_;
  // A command invalidated a display since the last refresh.
  bool displaysInvalid_ = false;
};
