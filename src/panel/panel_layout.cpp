#include "panel/panel_layout.h"

#include <array>
#include <cstddef>
#include <string>

#include "locomotion/walk_state.h"
#include "panel/ui_ex.h"
#include "platform/window_messages.h"
#include "sensor/sensor_link.h"

namespace {

constexpr int kTextHeight = 17;
constexpr int kSmallButton = 20;
constexpr int kCaptionX = 2;
constexpr int kWideCaptionX = 5;

constexpr PanelWidget button(UI_Button UIEx::*member, std::string_view caption, Point position,
                             int width, int command, int textX = kCaptionX) {
  PanelWidget widget;
  widget.button = member;
  widget.caption = caption;
  widget.position = position;
  widget.size = {width, UI_Button::kHeight};
  widget.command = command;
  widget.textX = textX;
  return widget;
}

constexpr PanelWidget text(UI_Text UIEx::*member, std::string_view caption, Point position,
                           Size size) {
  PanelWidget widget;
  widget.text = member;
  widget.caption = caption;
  widget.position = position;
  widget.size = size;
  return widget;
}

constexpr PanelWidget text(UI_Text UIEx::*member, std::string_view caption, Point position,
                           int width) {
  return text(member, caption, position, Size{width, kTextHeight});
}

constexpr PanelWidget label(UI_Text UIEx::*member, StateLabel source, Point position, int width) {
  PanelWidget widget = text(member, "", position, width);
  widget.label = source;
  return widget;
}

constexpr PanelWidget rightAligned(PanelWidget widget) {
  widget.alignRight = true;
  return widget;
}

constexpr PanelWidget rowText(UI_Text (UIEx::*row)[WalkState::kSensorCount], int index,
                              std::string_view caption, Point position, int width) {
  PanelWidget widget;
  widget.row = row;
  widget.index = index;
  widget.caption = caption;
  widget.position = position;
  widget.size = {width, kTextHeight};
  return widget;
}

constexpr std::size_t kWidgetCount = 97;

struct WidgetTable {
  std::array<PanelWidget, kWidgetCount> widgets{};
  std::size_t count = 0;
};

constexpr WidgetTable makeTable() {
  WidgetTable table;
  auto add = [&](PanelWidget widget) { table.widgets[table.count++] = widget; };

  add(button(&UIEx::connectButton, "∵", {10, 10}, kSmallButton, kCommandConnect));
  add(text(&UIEx::comLabel, "COM：", {30, 10}, 40));
  add(button(&UIEx::comDownButton, "－", {70, 10}, kSmallButton, kCommandComDown));
  add(rightAligned(label(&UIEx::comIDText, StateLabel::comID, {90, 10}, 30)));
  add(button(&UIEx::comUpButton, "＋", {120, 10}, kSmallButton, kCommandComUp));
  add(label(&UIEx::connectionText, StateLabel::connection, {140, 10}, 95));

  add(button(&UIEx::appModeButton, "∵", {10, 30}, kSmallButton, kCommandAppMode));
  add(label(&UIEx::appModeText, StateLabel::appMode, {30, 30}, 150));
  add(button(&UIEx::moveModeButton, "∵", {180, 30}, kSmallButton, kCommandMoveMode));
  add(label(&UIEx::moveModeText, StateLabel::moveMode, {200, 30}, 150));

  add(text(&UIEx::sensorValuesLabel, "各センサ値：", {10, 50}, 85));
  add(button(&UIEx::calibrateButton, "キャリブレーション", {95, 50}, 130, kCommandCalibrate,
             kWideCaptionX));
  add(button(&UIEx::resetMaxButton, "最大値リセット", {250, 50}, 107, kCommandResetMax,
             kWideCaptionX));

  // Sensor i sits in column i / 2 and row i % 2: load, slash, maximum.
  for (int i = 0; i < WalkState::kSensorCount; ++i) {
    const int column = 105 * (i / 2);
    const int y = 70 + 20 * (i % 2);
    add(rowText(&UIEx::loadText, i, "000.0", {10 + column, y}, 37));
    add(rowText(&UIEx::loadSlashLabel, i, "/", {50 + column, y}, 8));
    add(rowText(&UIEx::loadMaxText, i, "000.0", {58 + column, y}, 37));
  }

  add(label(&UIEx::autoCalibrationText, StateLabel::autoCalibration, {30, 110}, 225));
  add(button(&UIEx::autoCalibrationButton, "∵", {10, 110}, kSmallButton, kCommandAutoCalibration));

  add(text(&UIEx::leftAverageLabel, "左側センサ平均値：", {10, 130}, 137));
  add(text(&UIEx::leftAverageText, "0.000", {152, 130}, 37));
  add(text(&UIEx::rightAverageLabel, "右側センサ平均値：", {10, 150}, 137));
  add(text(&UIEx::rightAverageText, "0.000", {152, 150}, 37));
  add(text(&UIEx::leftSideLabel, "左側：", {220, 150}, 45));
  add(text(&UIEx::leftSideText, "0.000", {265, 150}, 37));
  add(text(&UIEx::rightSideLabel, "右側：", {325, 150}, 45));
  add(text(&UIEx::rightSideText, "0.000", {370, 150}, 37));
  add(text(&UIEx::motionLevelLabel, "センサ移動平均値：", {10, 170}, 170));
  add(text(&UIEx::motionLevelText, "0.000", {185, 170}, 37));
  add(text(&UIEx::headingLabel, "進行方向(x, y)：", {10, 190}, 110));
  add(text(&UIEx::headingXSignText, "+", {125, 190}, 10));
  add(text(&UIEx::headingXText, "0.000", {135, 190}, 37));
  add(text(&UIEx::headingCommaLabel, ",", {175, 190}, 5));
  add(text(&UIEx::headingYSignText, "+", {185, 190}, 10));
  add(text(&UIEx::headingYText, "0.000", {195, 190}, 37));
  add(text(&UIEx::angleLabel, "角度[deg]：", {260, 190}, 75));
  add(text(&UIEx::angleSignText, "+", {340, 190}, 10));
  add(text(&UIEx::angleText, "0.000：", {350, 190}, 37));

  add(text(&UIEx::headingThresholdLabel, "前進・旋回／横移動判定閾値：", {10, 210}, 215));
  add(text(&UIEx::thresholdLSignLabel, "-", {53, 250}, 10));
  add(text(&UIEx::thresholdLText, "00.0", {63, 250}, 37));
  add(text(&UIEx::thresholdFLSignLabel, "-", {133, 230}, 10));
  add(text(&UIEx::thresholdFLText, "00.0", {143, 230}, 37));
  add(text(&UIEx::thresholdFRSignLabel, "+", {240, 230}, 10));
  add(text(&UIEx::thresholdFRText, "00.0", {250, 230}, 37));
  add(text(&UIEx::thresholdRSignLabel, "+", {320, 250}, 10));
  add(text(&UIEx::thresholdRText, "00.0", {330, 250}, 37));

  add(text(&UIEx::walkFThresholdLabel, "歩行動作判定閾値：", {10, 270}, 140));
  add(text(&UIEx::walkFThresholdText, "0.00", {170, 270}, 37));
  add(text(&UIEx::walkSpeedLabel, "歩行速度：", {10, 290}, 75));
  add(text(&UIEx::walkSpeedFBLabel, "前：", {100, 290}, 27));
  add(text(&UIEx::walkSpeedFBText, "0.00", {147, 290}, 37));
  add(text(&UIEx::walkSpeedLRLabel, "左右：", {250, 290}, 42));
  add(text(&UIEx::walkSpeedLRText, "0.00", {315, 290}, 37));
  add(text(&UIEx::rotationSpeedLabel, "旋回速度：", {10, 310}, 75));
  add(text(&UIEx::rotationSpeedText, "0.00", {105, 310}, 37));

  add(button(&UIEx::thresholdLUpButton, "＋", {100, 250}, kSmallButton, kCommandThresholdLUp));
  add(button(&UIEx::thresholdLDownButton, "－", {33, 250}, kSmallButton, kCommandThresholdLDown));
  add(button(&UIEx::thresholdFLUpButton, "＋", {180, 230}, kSmallButton, kCommandThresholdFLUp));
  add(button(&UIEx::thresholdFLDownButton, "－", {113, 230}, kSmallButton,
             kCommandThresholdFLDown));
  add(button(&UIEx::thresholdFRUpButton, "＋", {287, 230}, kSmallButton, kCommandThresholdFRUp));
  add(button(&UIEx::thresholdFRDownButton, "－", {220, 230}, kSmallButton,
             kCommandThresholdFRDown));
  add(button(&UIEx::thresholdRUpButton, "＋", {367, 250}, kSmallButton, kCommandThresholdRUp));
  add(button(&UIEx::thresholdRDownButton, "－", {300, 250}, kSmallButton, kCommandThresholdRDown));
  add(button(&UIEx::walkFThresholdUpButton, "＋", {207, 270}, kSmallButton,
             kCommandWalkFThresholdUp));
  add(button(&UIEx::walkFThresholdDownButton, "－", {150, 270}, kSmallButton,
             kCommandWalkFThresholdDown));
  add(button(&UIEx::walkSpeedFBUpButton, "＋", {184, 290}, kSmallButton, kCommandWalkSpeedFBUp));
  add(button(&UIEx::walkSpeedFBDownButton, "－", {127, 290}, kSmallButton,
             kCommandWalkSpeedFBDown));
  add(button(&UIEx::walkSpeedLRUpButton, "＋", {352, 290}, kSmallButton, kCommandWalkSpeedLRUp));
  add(button(&UIEx::walkSpeedLRDownButton, "－", {295, 290}, kSmallButton,
             kCommandWalkSpeedLRDown));
  add(button(&UIEx::rotationSpeedUpButton, "＋", {142, 310}, kSmallButton,
             kCommandRotationSpeedUp));
  add(button(&UIEx::rotationSpeedDownButton, "－", {85, 310}, kSmallButton,
             kCommandRotationSpeedDown));

  add(rightAligned(text(&UIEx::numStepText, "0000000", {80, 330}, Size{280, 80})));
  add(button(&UIEx::numStepResetButton, "リセット", {360, 345}, 50, kCommandNumStepReset));
  add(text(&UIEx::numStepUnitLabel, "歩", {370, 370}, Size{80, 30}));
  add(button(&UIEx::loadSettingsButton, "設定ファイル読込", {80, 410}, 125, kCommandLoadSettings));
  add(button(&UIEx::saveSettingsButton, "設定ファイル保存", {230, 410}, 125, kCommandSaveSettings));

  return table;
}

constexpr WidgetTable kPanelWidgets = makeTable();
static_assert(kPanelWidgets.count == kWidgetCount);

}  // namespace

std::span<const PanelWidget> panelWidgets() {
  return kPanelWidgets.widgets;
}

UI_SubWindow& widgetOf(UIEx& panel, const PanelWidget& widget) {
  if (widget.button != nullptr) {
    return panel.*widget.button;
  }
  if (widget.text != nullptr) {
    return panel.*widget.text;
  }
  return (panel.*widget.row)[widget.index];
}

void UIEx::buildPanel() {
  for (const PanelWidget& widget : panelWidgets()) {
    if (widget.isButton()) {
      (this->*widget.button)
          .createButton(platform_.windows, id + widget.command, widget.caption, owner, handle,
                        widget.size.width, widget.textX);
      continue;
    }
    UI_Text& display = static_cast<UI_Text&>(widgetOf(*this, widget));
    const std::string initial = widget.label == StateLabel::none ? std::string(widget.caption)
                                                                 : stateLabelText(widget.label);
    display.createText(platform_.windows, id, initial, owner, handle, widget.size.width,
                       widget.size.height);
    display.alignRight = widget.alignRight;
  }
}

void UIEx::onSize() {
  for (const PanelWidget& widget : panelWidgets()) {
    platform_.windows.setWindowPosition(widgetOf(*this, widget).handle, widget.position, {},
                                        WindowSystem::kKeepSize);
  }
}

std::string UIEx::stateLabelText(StateLabel label) const {
  switch (label) {
    case StateLabel::comID:
      return std::to_string(state_.comID);
    case StateLabel::connection:
      return link_.connected.load(std::memory_order_relaxed) != 0 ? "・・・接続済" : "・・・未接続";
    case StateLabel::appMode:
      return state_.appMode == kAppModeVr ? "VRモード　　　　　　" : "デスクトップモード";
    case StateLabel::moveMode:
      return state_.moveMode == kMoveModeSideStep ? "前進・横歩きモード" : "前進・旋回モード　　";
    case StateLabel::autoCalibration:
      return state_.autoCalibration == 1 ? "自動キャリブレーション：有効"
                                         : "自動キャリブレーション：無効";
    case StateLabel::none:
      break;
  }
  return {};
}
