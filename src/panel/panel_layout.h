#pragma once

#include <span>
#include <string_view>

#include "locomotion/walk_state.h"
#include "platform/geometry.h"

class UIEx;
class UI_Button;
class UI_Text;
class UI_SubWindow;

// Command identifiers of the panel's buttons, as offsets from the panel's id
// (which is 0). 118 and 119 belong to no button.
inline constexpr int kCommandConnect = 100;
inline constexpr int kCommandComUp = 101;
inline constexpr int kCommandComDown = 102;
inline constexpr int kCommandAppMode = 103;
inline constexpr int kCommandMoveMode = 104;
inline constexpr int kCommandCalibrate = 105;
inline constexpr int kCommandResetMax = 106;
inline constexpr int kCommandAutoCalibration = 107;
inline constexpr int kCommandThresholdLDown = 108;
inline constexpr int kCommandThresholdLUp = 109;
inline constexpr int kCommandThresholdFLDown = 110;
inline constexpr int kCommandThresholdFLUp = 111;
inline constexpr int kCommandThresholdFRDown = 112;
inline constexpr int kCommandThresholdFRUp = 113;
inline constexpr int kCommandThresholdRDown = 114;
inline constexpr int kCommandThresholdRUp = 115;
inline constexpr int kCommandWalkFThresholdUp = 116;
inline constexpr int kCommandWalkFThresholdDown = 117;
inline constexpr int kCommandWalkSpeedFBUp = 120;
inline constexpr int kCommandWalkSpeedFBDown = 121;
inline constexpr int kCommandWalkSpeedLRUp = 122;
inline constexpr int kCommandWalkSpeedLRDown = 123;
inline constexpr int kCommandRotationSpeedUp = 124;
inline constexpr int kCommandRotationSpeedDown = 125;
inline constexpr int kCommandNumStepReset = 126;
inline constexpr int kCommandLoadSettings = 127;
inline constexpr int kCommandSaveSettings = 128;

// Labels whose text follows the state instead of a fixed caption.
enum class StateLabel { none, comID, connection, appMode, moveMode, autoCalibration };

// One widget of the control panel. Exactly one of `button`, `text` and `row`
// names the UIEx member; `row` with `index` names an entry of a load row.
struct PanelWidget {
  UI_Button UIEx::*button = nullptr;
  UI_Text UIEx::*text = nullptr;
  UI_Text (UIEx::*row)[WalkState::kSensorCount] = nullptr;
  int index = 0;
  // Button caption or initial text; empty when `label` gives the text.
  std::string_view caption;
  StateLabel label = StateLabel::none;
  Point position;           // top-left corner in the main window's client area, pixels
  Size size;                // window size in pixels; a text's font is as high as its window
  int command = 0;          // buttons: the command identifier, as an offset from the panel's id
  int textX = 0;            // buttons: x of the caption inside the button
  bool alignRight = false;  // texts: drawn against the right edge

  bool isButton() const { return button != nullptr; }
};

// Every widget of the panel, in the order buildPanel creates them.
std::span<const PanelWidget> panelWidgets();

// The panel's member that `widget` describes.
UI_SubWindow& widgetOf(UIEx& panel, const PanelWidget& widget);
