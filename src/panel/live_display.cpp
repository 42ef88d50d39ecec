#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cmath>
#include <optional>
#include <string>

#include "common/number_text.h"
#include "locomotion/walk_state.h"
#include "panel/ui_ex.h"

namespace {

constexpr Color kWhite = 0xFFFFFF;
constexpr Color kCyan = 0xFFFF00;
constexpr Color kGrey = 0x7D7D7D;  // RGB 125, 125, 125

// "%f" of the value widened to double.
std::string numberText(float value) {
  char buffer[kMaxFixedTextLength];
  char* const end = formatFixed(static_cast<double>(value), 6, buffer, buffer + sizeof buffer);
  assert(end != nullptr && "every float fits");
  return std::string(buffer, end);
}

std::string absoluteText(float value) {
  return numberText(std::fabs(value));
}

// Not-a-number compares false, so it gets "-".
std::string signText(float value) {
  return value >= 0.0f ? "+" : "-";
}

// Where each shown number sits in LiveValues::numberBits.
enum LiveNumber : std::size_t {
  kLoad = 0,
  kLoadMax = kLoad + WalkState::kSensorCount,
  kLeftAverage = kLoadMax + WalkState::kSensorCount,
  kRightAverage,
  kMotionLevel,
  kHeadingX,
  kHeadingY,
  kHeadingAngle,
  kThresholdL,
  kThresholdFL,
  kThresholdFR,
  kThresholdR,
  kWalkFThreshold,
  kWalkSpeedFB,
  kWalkSpeedLR,
  kRotationSpeed,
  kLiveNumberCount
};
static_assert(kLiveNumberCount == UIEx::LiveValues::kNumberCount);

// While no frames come in, nothing shows as walking: the walker is no longer moved.
UIEx::LiveValues liveValues(const WalkState& s, bool inputLive) {
  std::array<float, kLiveNumberCount> numbers{};
  std::ranges::copy(s.load, numbers.begin() + kLoad);
  std::ranges::copy(s.loadMax, numbers.begin() + kLoadMax);
  const float others[] = {s.leftAverage, s.rightAverage, s.motionLevel,    s.headingX,
                          s.headingY,    s.headingAngle, s.thresholdL,     s.thresholdFL,
                          s.thresholdFR, s.thresholdR,   s.walkFThreshold, s.walkSpeedFB,
                          s.walkSpeedLR, s.rotationSpeed};
  std::ranges::copy(others, numbers.begin() + kLeftAverage);
  UIEx::LiveValues values;
  std::ranges::transform(numbers, values.numberBits.begin(),
                         [](float number) { return std::bit_cast<std::uint32_t>(number); });
  values.walking = inputLive ? s.walking : 0;
  values.leftArmed = s.leftArmed;
  values.rightArmed = s.rightArmed;
  values.appMode = s.appMode;
  values.moveMode = s.moveMode;
  values.numStep = s.numStep;
  return values;
}

}  // namespace

void UIEx::refreshPanel(bool inputLive, std::int64_t nowMs) {
  if (!shown) {
    return;
  }
  // A device changes every number on every frame, faster than one reads them; the gate lets
  // the newest through at most once a reading period, or a screen frame when the state changed.
  const LiveValues now = liveValues(state_, inputLive);
  if (liveGate_.due(now, nowMs, livePeriodMs(now))) {
    showLiveValues(now);
    liveGate_.shown(now, nowMs);
  }
  // Only the displays given a new text or colour: on Windows, looking through the panel's
  // sixty windows for one to paint costs the system a round trip each.
  if (!displayRepaints_.empty()) {
    platform_.windows.repaintNow(handle, displayRepaints_);
    displayRepaints_.clear();
  }
  if (displaysInvalid_) {
    displaysInvalid_ = false;
    platform_.windows.update(handle);
  }
}

std::int64_t UIEx::livePeriodMs(const LiveValues& now) const {
  const std::optional<LiveValues>& before = liveGate_.lastShown();
  if (!before) {
    return kRepaintPeriodMs;
  }
  LiveValues sameNumbers = *before;
  sameNumbers.numberBits = now.numberBits;
  return sameNumbers == now ? kNumberPeriodMs : kRepaintPeriodMs;
}

void UIEx::showLiveValues(const LiveValues& now) {
  // A display keeps its text while its number keeps its bits: only changed numbers are
  // formatted again. No number is known after a command, which may rewrite a display itself.
  const std::optional<LiveValues>& before = liveGate_.lastShown();
  const auto unchanged = [&](std::size_t index) {
    return before && now.numberBits[index] == before->numberBits[index];
  };
  const auto value = [&](std::size_t index) { return std::bit_cast<float>(now.numberBits[index]); };
  const auto number = [&](const UI_Text& display, std::size_t index) {
    return unchanged(index) ? display.text : numberText(value(index));
  };
  const auto absolute = [&](const UI_Text& display, std::size_t index) {
    return unchanged(index) ? display.text : absoluteText(value(index));
  };

  const WalkState& s = state_;
  const bool walking = now.walking == 1;
  const Color loadColor = walking ? kCyan : kWhite;
  for (int i = 0; i < WalkState::kSensorCount; ++i) {
    showOnDisplay(loadText[i], number(loadText[i], kLoad + i), loadColor);
    showOnDisplay(loadSlashLabel[i], loadSlashLabel[i].text, loadColor);
    showOnDisplay(loadMaxText[i], number(loadMaxText[i], kLoadMax + i), loadColor);
  }
  showOnDisplay(leftAverageText, number(leftAverageText, kLeftAverage));
  showOnDisplay(rightAverageText, number(rightAverageText, kRightAverage));
  // The side displays repeat the averages; their colour marks the step
  // detector of that side as armed while walking.
  showOnDisplay(leftSideText, number(leftSideText, kLeftAverage),
                walking && s.leftArmed ? kCyan : kWhite);
  showOnDisplay(rightSideText, number(rightSideText, kRightAverage),
                walking && s.rightArmed ? kCyan : kWhite);
  showOnDisplay(motionLevelText, number(motionLevelText, kMotionLevel));
  showOnDisplay(headingXSignText, signText(s.headingX));
  showOnDisplay(headingXText, absolute(headingXText, kHeadingX));
  showOnDisplay(headingYSignText, signText(s.headingY));
  showOnDisplay(headingYText, absolute(headingYText, kHeadingY));
  showOnDisplay(angleSignText, signText(s.headingAngle));
  showOnDisplay(angleText, absolute(angleText, kHeadingAngle));
  // The thresholds sit beside fixed signs, so they show absolute values.
  showOnDisplay(thresholdLText, absolute(thresholdLText, kThresholdL));
  showOnDisplay(thresholdFLText, absolute(thresholdFLText, kThresholdFL));
  showOnDisplay(thresholdFRText, absolute(thresholdFRText, kThresholdFR));
  showOnDisplay(thresholdRText, absolute(thresholdRText, kThresholdR));
  showOnDisplay(walkFThresholdText, absolute(walkFThresholdText, kWalkFThreshold));

  // Grey marks the speeds whose buttons have no effect in this mode.
  const Color walkSpeedColor = s.appMode != kAppModeVr ? kGrey : kWhite;
  showOnDisplay(walkSpeedFBLabel, walkSpeedFBLabel.text, walkSpeedColor);
  showOnDisplay(walkSpeedFBText, absolute(walkSpeedFBText, kWalkSpeedFB), walkSpeedColor);
  showOnDisplay(walkSpeedLRLabel, walkSpeedLRLabel.text, walkSpeedColor);
  showOnDisplay(walkSpeedLRText, absolute(walkSpeedLRText, kWalkSpeedLR), walkSpeedColor);
  const Color rotationColor =
      s.appMode == kAppModeDesktop && s.moveMode == kMoveModeSideStep ? kGrey : kWhite;
  showOnDisplay(rotationSpeedLabel, rotationSpeedLabel.text, rotationColor);
  showOnDisplay(rotationSpeedText, absolute(rotationSpeedText, kRotationSpeed), rotationColor);

  showOnDisplay(numStepText, std::to_string(s.numStep));
}

std::optional<bool> UIEx::assignDisplay(UI_Text& display, std::string text, Color color) {
  if (display.text == text && display.textColor == color) {
    return std::nullopt;
  }
  // Only the character cells are painted, so a text that may be narrower
  // than the old one (fewer characters, or as many narrower ones: "-" after
  // "+") needs the old one wiped first. A longer text covers it.
  const bool erase = text != display.text && text.size() <= display.text.size();
  display.text = std::move(text);
  display.textColor = color;
  return erase;
}

void UIEx::setDisplay(UI_Text& display, std::string text, Color color) {
  if (const std::optional<bool> erase = assignDisplay(display, std::move(text), color)) {
    platform_.windows.invalidate(display.handle, *erase);
    displaysInvalid_ = true;
  }
}

void UIEx::showOnDisplay(UI_Text& display, std::string text, Color color) {
  const std::optional<bool> erase = assignDisplay(display, std::move(text), color);
  if (!erase) {
    return;
  }
  const auto known =
      std::ranges::find(displayRepaints_, display.handle, &WindowSystem::Repaint::window);
  if (known != displayRepaints_.end()) {
    known->erase = known->erase || *erase;
  } else {
    displayRepaints_.push_back({display.handle, *erase});
  }
}
