/*
 * Checks the panel's widget set and its placement. Each entry of panelWidgets() must get its own
 * child window that notifies the panel. Buttons must carry distinct command ids, no two widget
 * rectangles may overlap, and widgets are placed only when the first size message arrives. The
 * remaining tests check caption offsets and font heights, the state labels chosen from the loaded
 * settings, and the connection label read from the link when the panel is built.
 */
#include <set>
#include <string>

#include "panel_fixture.h"

namespace {

// Turns a position and size into a rectangle whose right and bottom edges are exclusive. For
// example, (115, 90) with 37 x 17 gives {115, 90, 152, 107}.
Rect at(Point position, Size size) {
  return {position.x, position.y, position.x + size.width, position.y + size.height};
}

TEST_F(PanelTest, BuildsTwentySevenButtonsAndSeventyTextsEachWithItsOwnWindow) {
  start();
  // Duplicate handles collapse in a set, so the size check below proves that every widget has a
  // window of its own.
  std::set<WindowHandle> handles;
  std::set<std::int32_t> commands;
  int buttons = 0;
  for (const PanelWidget& widget : panelWidgets()) {
    const UI_SubWindow& member = widgetOf(*panel, widget);
    EXPECT_NE(member.handle, kNoWindow) << widget.caption;
    handles.insert(member.handle);
    EXPECT_EQ(member.notifyWindow, panel->handle);
    // Buttons keep their command id for the notifications they send, while texts carry id 0.
    if (widget.isButton()) {
      ++buttons;
      commands.insert(member.id);
    } else {
      EXPECT_EQ(member.id, 0);
    }
  }
  EXPECT_EQ(buttons, 27);
  EXPECT_EQ(panelWidgets().size() - buttons, 70u);
  EXPECT_EQ(handles.size(), panelWidgets().size());

  // Ids 100 to 128 without 118 and 119 give 29 - 2 = 27, one per button, so equal sets also mean
  // that no two buttons share an id.
  std::set<std::int32_t> expected;
  for (std::int32_t command = 100; command <= 128; ++command) {
    if (command != 118 && command != 119) {
      expected.insert(command);
    }
  }
  EXPECT_EQ(commands, expected);
}

TEST_F(PanelTest, NoTwoWidgetsOverlapAndOnlyTheStepUnitReachesPastTheClientArea) {
  // This is the client area of the 440 x 475 main window, whose frame takes 6 pixels across and 29
  // down.
  const Rect client{0, 0, 434, 446};
  const auto widgets = panelWidgets();
  for (std::size_t i = 0; i < widgets.size(); ++i) {
    const Rect place = at(widgets[i].position, widgets[i].size);
    const bool stepUnit = widgets[i].text == &UIEx::numStepUnitLabel;
    // A rectangle lies wholly inside the client area exactly when clipping it to the client leaves
    // it unchanged; the step unit label must be the one that fails this.
    EXPECT_EQ(place.intersect(client) == place, !stepUnit) << widgets[i].caption;
    // Starting j at i + 1 checks each pair once and never compares a widget with itself.
    for (std::size_t j = i + 1; j < widgets.size(); ++j) {
      EXPECT_TRUE(place.intersect(at(widgets[j].position, widgets[j].size)).empty())
          << widgets[i].caption << " overlaps " << widgets[j].caption;
    }
  }
}

TEST_F(PanelTest, WidgetsWaitAtTheOriginUntilTheFirstSizeMessagePlacesThem) {
  // The panel is built by hand without showPanel, so no size message has been handled yet.
  panel.emplace(platform, link, state);
  createWindow();
  panel->buildPanel();
  for (const PanelWidget& widget : panelWidgets()) {
    EXPECT_EQ(placeOf(widgetOf(*panel, widget)), at({0, 0}, widget.size)) << widget.caption;
  }

  // Showing sends the first size message, and that message places each widget at its layout
  // position.
  showPanel();
  for (const PanelWidget& widget : panelWidgets()) {
    EXPECT_EQ(placeOf(widgetOf(*panel, widget)), at(widget.position, widget.size))
        << widget.caption;
  }
  // The load rows read load, slash, maximum; sensors 0, 2, 4, 6 on the upper row.
  EXPECT_EQ(placeOf(panel->loadText[3]), (Rect{115, 90, 152, 107}));
  EXPECT_EQ(placeOf(panel->loadSlashLabel[5]), (Rect{260, 90, 268, 107}));
  EXPECT_EQ(placeOf(panel->loadMaxText[6]), (Rect{373, 70, 410, 87}));
  EXPECT_EQ(placeOf(panel->numStepText), (Rect{80, 330, 360, 410}));
}

TEST_F(PanelTest, MinimisingAndRestoringPutsEveryWidgetBackInPlace) {
  start();
  // One button is moved away first, so the check below passes only if restoring places the widgets
  // again.
  fake.windows.setWindowPosition(panel->saveSettingsButton.handle, {0, 0}, {},
                                 WindowSystem::kKeepSize);
  // Restoring sends a new size message, and the panel redoes its placement from it.
  fake.windows.minimized(panel->handle);
  fake.windows.restored(panel->handle);
  pump();
  for (const PanelWidget& widget : panelWidgets()) {
    EXPECT_EQ(placeOf(widgetOf(*panel, widget)), at(widget.position, widget.size))
        << widget.caption;
  }
  EXPECT_TRUE(panel->shown);
}

TEST_F(PanelTest, ButtonsDrawTheirCaptionsWhereTheirRowExpects) {
  start();
  // ops.back() is the caption text each button drew last, and its left edge is the caption's
  // offset inside the button.
  for (const UI_Button* button : {&panel->calibrateButton, &panel->resetMaxButton}) {
    const auto ops = fake.display.opsOf(button->handle);
    ASSERT_FALSE(ops.empty());
    EXPECT_EQ(ops.back().rect.left, 5) << button->caption;
  }
  for (const UI_Button* button : {&panel->connectButton, &panel->loadSettingsButton}) {
    const auto ops = fake.display.opsOf(button->handle);
    ASSERT_FALSE(ops.empty());
    EXPECT_EQ(ops.back().rect.left, 2) << button->caption;
    EXPECT_EQ(ops.back().fontHeight, 16);
  }
  EXPECT_EQ(panel->numStepText.fontHeight, 80);
  EXPECT_EQ(panel->numStepUnitLabel.fontHeight, 30);
  EXPECT_EQ(panel->comLabel.fontHeight, 17);
}

// One row of settings values, together with the label texts the built panel must show for them.
struct StartCase {
  std::int32_t comID;
  std::int32_t appMode;
  std::int32_t moveMode;
  std::int32_t autoCalibration;
  const char* comText;
  const char* appModeText;
  const char* moveModeText;
  const char* autoCalibrationText;
};

TEST_F(PanelTest, StateLabelsStartFromTheLoadedSettings) {
  // The third row holds values outside the named modes. They must produce the same texts as
  // desktop, turn and disabled, and the port number is printed as it is, sign included.
  const StartCase cases[] = {
      {3, kAppModeVr, kMoveModeSideStep, 1, "3", "VRモード　　　　　　", "前進・横歩きモード",
       "自動キャリブレーション：有効"},
      {256, kAppModeDesktop, kMoveModeTurn, 0, "256", "デスクトップモード", "前進・旋回モード　　",
       "自動キャリブレーション：無効"},
      {-4, 5, 2, 2, "-4", "デスクトップモード", "前進・旋回モード　　",
       "自動キャリブレーション：無効"},
  };
  for (const StartCase& c : cases) {
    // A fresh fake for each case keeps that case's windows apart. built is declared after it, so
    // built is destroyed first at the end of each pass.
    PlatformFake other;
    Platform services = other.platform();
    state.comID = c.comID;
    state.appMode = c.appMode;
    state.moveMode = c.moveMode;
    state.autoCalibration = c.autoCalibration;
    UIEx built(services, link, state);
    built.create(other.windows, kIconResource, kCursorArrow, kPanelColor, "win", "Veltrad",
                 0x00CA0000, 0, 0, 440, 475);
    built.id = 0;
    built.buildPanel();
    // Only the stored label texts are compared here, because the window is never shown and so
    // nothing is drawn.
    EXPECT_EQ(built.comIDText.text, c.comText);
    EXPECT_EQ(built.appModeText.text, c.appModeText);
    EXPECT_EQ(built.moveModeText.text, c.moveModeText);
    EXPECT_EQ(built.autoCalibrationText.text, c.autoCalibrationText);
    EXPECT_EQ(built.connectionText.text, "・・・未接続");
  }
}

TEST_F(PanelTest, ThePortNumberIsDrawnAgainstTheRightEdgeOfItsBox) {
  state.comID = 3;
  start();
  const auto texts = textOps(panel->comIDText.handle);
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.back().text, "3");
  // The right edge of 30 is in the box's own coordinates, so the digits end flush with the box.
  EXPECT_EQ(texts.back().rect.right, 30);
}

TEST_F(PanelTest, BuildingShowsTheLinkConnectedWhenOpen) {
  panel.emplace(platform, link, state);
  createWindow();
  // buildPanel reads the link's state while it builds, so this assignment must come before it.
  link.connected = 1;  // as if the port had opened
  panel->buildPanel();
  EXPECT_EQ(panel->connectionText.text, "・・・接続済");
}

}  // namespace
