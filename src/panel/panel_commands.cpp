#include <algorithm>
#include <cstdint>

#include "panel/ui_ex.h"
#include "platform/window_messages.h"
#include "resources/resources.h"
#include "sensor/sensor_link.h"
#include "settings/settings_file.h"

namespace {

constexpr std::int64_t kLowestPort = 0;
constexpr std::int64_t kHighestPort = 256;
constexpr double kAngleStep = 1.0;  // degrees
constexpr double kFractionStep = 0.01;

// The step is taken in double precision and the result stored as float.
void step(float& value, double by) {
  value = static_cast<float>(static_cast<double>(value) + by);
}

// The 0-to-1 settings stop at their ends; a value that is not a number stays
// as it is.
void stepBounded(float& value, double by) {
  step(value, by);
  if (value <= 0.0f) {
    value = 0.0f;
  } else if (value >= 1.0f) {
    value = 1.0f;
  }
}

// Any value other than 0 counts as on and is switched off.
void toggle(std::int32_t& value) {
  value = value == 0 ? 1 : 0;
}

}  // namespace

void UIEx::onCommand(WParam wParam, LParam) {
  // The window's own mouse tracking (its id, 0, plus the event) asks for nothing.
  if (lowWord(wParam) < kTrackingCommandCount) {
    return;
  }
  // A command may rewrite a live display itself; the next refresh rebuilds them all.
  liveGate_.forget();
  WalkState& s = state_;
  // Walking speeds matter in VR mode only, the turning speed only when
  // desktop mode turns by mouse.
  const bool vrMode = s.appMode == kAppModeVr;
  const bool turnsByMouse = s.appMode == kAppModeDesktop && s.moveMode == kMoveModeTurn;
  switch (lowWord(wParam)) {
    case kCommandConnect:
      if (connectRequested) {
        connectRequested();
      } else {
        showConnection();
      }
      break;
    // Widened first, so that the largest or smallest stored number cannot
    // overflow on the way to the bound.
    case kCommandComUp:
      s.comID = static_cast<std::int32_t>(std::min(std::int64_t{s.comID} + 1, kHighestPort));
      setDisplay(comIDText, stateLabelText(StateLabel::comID));
      break;
    case kCommandComDown:
      s.comID = static_cast<std::int32_t>(std::max(std::int64_t{s.comID} - 1, kLowestPort));
      setDisplay(comIDText, stateLabelText(StateLabel::comID));
      break;
    case kCommandAppMode:
      toggle(s.appMode);
      setDisplay(appModeText, stateLabelText(StateLabel::appMode));
      break;
    case kCommandMoveMode:
      toggle(s.moveMode);
      setDisplay(moveModeText, stateLabelText(StateLabel::moveMode));
      break;
    case kCommandCalibrate:
      link_.captureZero();
      break;
    case kCommandResetMax:
      s.loadMax.fill(0.0f);
      break;
    case kCommandAutoCalibration:
      toggle(s.autoCalibration);
      setDisplay(autoCalibrationText, stateLabelText(StateLabel::autoCalibration));
      break;
    case kCommandThresholdLDown:
      step(s.thresholdL, -kAngleStep);
      break;
    case kCommandThresholdLUp:
      step(s.thresholdL, kAngleStep);
      break;
    case kCommandThresholdFLDown:
      step(s.thresholdFL, -kAngleStep);
      break;
    case kCommandThresholdFLUp:
      step(s.thresholdFL, kAngleStep);
      break;
    case kCommandThresholdFRDown:
      step(s.thresholdFR, -kAngleStep);
      break;
    case kCommandThresholdFRUp:
      step(s.thresholdFR, kAngleStep);
      break;
    case kCommandThresholdRDown:
      step(s.thresholdR, -kAngleStep);
      break;
    case kCommandThresholdRUp:
      step(s.thresholdR, kAngleStep);
      break;
    case kCommandWalkFThresholdUp:
      stepBounded(s.walkFThreshold, kFractionStep);
      break;
    case kCommandWalkFThresholdDown:
      stepBounded(s.walkFThreshold, -kFractionStep);
      break;
    case kCommandWalkSpeedFBUp:
      if (vrMode) {
        stepBounded(s.walkSpeedFB, kFractionStep);
      }
      break;
    case kCommandWalkSpeedFBDown:
      if (vrMode) {
        stepBounded(s.walkSpeedFB, -kFractionStep);
      }
      break;
    case kCommandWalkSpeedLRUp:
      if (vrMode) {
        stepBounded(s.walkSpeedLR, kFractionStep);
      }
      break;
    case kCommandWalkSpeedLRDown:
      if (vrMode) {
        stepBounded(s.walkSpeedLR, -kFractionStep);
      }
      break;
    case kCommandRotationSpeedUp:
      if (turnsByMouse) {
        stepBounded(s.rotationSpeed, kFractionStep);
      }
      break;
    case kCommandRotationSpeedDown:
      if (turnsByMouse) {
        stepBounded(s.rotationSpeed, -kFractionStep);
      }
      break;
    case kCommandNumStepReset:
      s.numStep = 0;
      setDisplay(numStepText, "0");
      break;
    case kCommandLoadSettings:
      letGoOfWhatWalkingHolds();
      settingsDialog.path.clear();
      if (settingsDialog.chooseSettingsFileToLoad(handle)) {
        loadSettings(s, settingsDialog.path);
        showStateLabels();
      }
      break;
    case kCommandSaveSettings:
      letGoOfWhatWalkingHolds();
      settingsDialog.path.clear();
      if (settingsDialog.chooseSettingsFileToSave(handle)) {
        saveSettings(s, settingsDialog.path);
      }
      break;
    case kCommandShow:
      showMainWindow();
      break;
    case kCommandGraph:
      if (graphRequested) {
        graphRequested();
      }
      break;
    case kCommandExit:
      // Taking down the tray icon and the window may take seconds on a busy desktop: nothing
      // walking held may stay down meanwhile.
      letGoOfWhatWalkingHolds();
      platform_.tray.remove(handle, 0);
      platform_.windows.destroyWindow(handle);
      break;
    default:
      if (trayCommand) {
        trayCommand(lowWord(wParam));
      }
      break;
  }
}

void UIEx::showConnection() {
  // The values show at once too: a lost device's walking colours must not wait for a pass.
  liveGate_.forget();
  setDisplay(connectionText, stateLabelText(StateLabel::connection));
}

void UIEx::showStateLabels() {
  // Other settings are in force: their thresholds and speeds show at once too.
  liveGate_.forget();
  setDisplay(comIDText, stateLabelText(StateLabel::comID));
  setDisplay(appModeText, stateLabelText(StateLabel::appMode));
  setDisplay(moveModeText, stateLabelText(StateLabel::moveMode));
  setDisplay(autoCalibrationText, stateLabelText(StateLabel::autoCalibration));
}

void UIEx::letGoOfWhatWalkingHolds() {
  if (letGoOfInput) {
    letGoOfInput();
  }
}
