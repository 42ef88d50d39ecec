#include <cassert>
#include <cmath>
#include <string>

#include "common/number_text.h"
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

}  // namespace

void UIEx::refreshPanel(bool inputLive) {
  if (!shown) {
    return;
  }
  const WalkState& s = state_;
  const bool walking = inputLive && s.walking == 1;
  const Color loadColor = walking ? kCyan : kWhite;
  for (int i = 0; i < WalkState::kSensorCount; ++i) {
    setDisplay(loadText[i], numberText(s.load[i]), loadColor);
    setDisplay(loadSlashLabel[i], loadSlashLabel[i].text, loadColor);
    setDisplay(loadMaxText[i], numberText(s.loadMax[i]), loadColor);
  }
  setDisplay(leftAverageText, numberText(s.leftAverage));
  setDisplay(rightAverageText, numberText(s.rightAverage));
  // The side displays repeat the averages; their colour marks the step
  // detector of that side as armed while walking.
  setDisplay(leftSideText, numberText(s.leftAverage), walking && s.leftArmed ? kCyan : kWhite);
  setDisplay(rightSideText, numberText(s.rightAverage), walking && s.rightArmed ? kCyan : kWhite);
  setDisplay(motionLevelText, numberText(s.motionLevel));
  setDisplay(headingXSignText, signText(s.headingX));
  setDisplay(headingXText, absoluteText(s.headingX));
  setDisplay(headingYSignText, signText(s.headingY));
  setDisplay(headingYText, absoluteText(s.headingY));
  setDisplay(angleSignText, signText(s.headingAngle));
  setDisplay(angleText, absoluteText(s.headingAngle));
  // The thresholds sit beside fixed signs, so they show absolute values.
  setDisplay(thresholdLText, absoluteText(s.thresholdL));
  setDisplay(thresholdFLText, absoluteText(s.thresholdFL));
  setDisplay(thresholdFRText, absoluteText(s.thresholdFR));
  setDisplay(thresholdRText, absoluteText(s.thresholdR));
  setDisplay(walkFThresholdText, absoluteText(s.walkFThreshold));

  // Grey marks the speeds whose buttons have no effect in this mode.
  const Color walkSpeedColor = s.appMode != 0 ? kGrey : kWhite;
  setDisplay(walkSpeedFBLabel, walkSpeedFBLabel.text, walkSpeedColor);
  setDisplay(walkSpeedFBText, absoluteText(s.walkSpeedFB), walkSpeedColor);
  setDisplay(walkSpeedLRLabel, walkSpeedLRLabel.text, walkSpeedColor);
  setDisplay(walkSpeedLRText, absoluteText(s.walkSpeedLR), walkSpeedColor);
  const Color rotationColor = s.appMode == 1 && s.moveMode == 0 ? kGrey : kWhite;
  setDisplay(rotationSpeedLabel, rotationSpeedLabel.text, rotationColor);
  setDisplay(rotationSpeedText, absoluteText(s.rotationSpeed), rotationColor);

  setDisplay(numStepText, std::to_string(s.numStep));
  platform_.windows.update(handle);
}

void UIEx::setDisplay(UI_Text& display, std::string text, Color color) {
  if (display.text == text && display.textColor == color) {
    return;
  }
  // Only the character cells are painted, so a text that may be narrower
  // than the old one (fewer characters, or as many narrower ones: "-" after
  // "+") needs the old one wiped first. A longer text covers it.
  const bool erase = text != display.text && text.size() <= display.text.size();
  display.text = std::move(text);
  display.textColor = color;
  platform_.windows.invalidate(display.handle, erase);
}
