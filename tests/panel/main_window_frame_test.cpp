/*
 * Tests of the main window frame. They cover re-zeroing the sensors with Enter, hiding to the tray
 * when the window is closed, and showing it again from a tray click. They also cover the tray's
 * right-click menu, exiting from that menu, and asking for the graph. Keys, tray notifications and
 * menu choices are driven through the fixture's fake windows, tray and menu, and the effects are
 * read from the fakes and from the sensor link.
 */
#include <string>
#include <vector>

#include "panel_fixture.h"
#include "platform/virtual_keys.h"

namespace {

// A destroyed window has no surface, so it counts as not visible, just like a hidden one.
bool visible(const DisplayFake& display, WindowHandle window) {
  const SurfaceFake* surface = display.surfaceOf(window);
  return surface != nullptr && surface->visible();
}

// SetUp leaves raw readings of 20 to 27 on the eight sensors, with the link not connected.
class EnterKey : public PanelTest {
 protected:
  void SetUp() override {
    start();
    setRaw(20.0f);
  }
  void setRaw(float base) {
    for (int i = 0; i < 8; ++i) {
      link.rawValue[i] = base + static_cast<float>(i);
    }
  }
  // Re-zeroing takes the current raw readings as the offsets, so zeroFrom(20) is the expected
  // offset array {20, 21, …, 27}.
  std::array<float, 8> zeroFrom(float base) {
    std::array<float, 8> zero{};
    for (int i = 0; i < 8; ++i) {
      zero[i] = base + static_cast<float>(i);
    }
    return zero;
  }
};

// With the link not connected, Enter leaves the offsets all zero.
TEST_F(EnterKey, ReZeroesTheSensorsOnlyWhileConnected) {
  pressKey(virtual_key::kEnter);
  releaseKey(virtual_key::kEnter);
  EXPECT_EQ(link.zeroOffset, (std::array<float, 8>{}));

  link.connected = 1;
  pressKey(virtual_key::kEnter);
  EXPECT_EQ(link.zeroOffset, zeroFrom(20.0f));
}

// A key pressed while Enter is held re-zeroes with the readings of that moment: 40 to 47, not the
// 20s from SetUp. After Enter is released, another key keeps the 40s.
TEST_F(EnterKey, AnyKeyPressedWhileEnterIsHeldReZeroesAgain) {
  link.connected = 1;
  pressKey(virtual_key::kA);
  EXPECT_EQ(link.zeroOffset, (std::array<float, 8>{}));

  pressKey(virtual_key::kEnter);
  setRaw(40.0f);
  pressKey(virtual_key::kA);
  EXPECT_EQ(link.zeroOffset, zeroFrom(40.0f));

  releaseKey(virtual_key::kEnter);
  setRaw(60.0f);
  pressKey(virtual_key::kA);
  EXPECT_EQ(link.zeroOffset, zeroFrom(40.0f));
}

// Only a left-button-down on icon 0 shows the panel again. Another icon's click, a button-up and a
// double-click do not. Clicking again while the panel is shown keeps it shown.
TEST_F(PanelTest, ClosingHidesToTheTrayAndALeftClickThereShowsAgain) {
  start();
  fake.windows.closeRequested(panel->handle);
  pump();
  EXPECT_FALSE(panel->shown);
  EXPECT_FALSE(visible(fake.display, panel->handle));
  EXPECT_EQ(fake.tray.icons().size(), 1u);
  EXPECT_NE(fake.display.surfaceOf(panel->handle), nullptr);  // hidden, not destroyed

  trayClick(kMessageLeftButtonDown, 1);  // another icon's click
  trayClick(kMessageLeftButtonUp);
  trayClick(kMessageLeftButtonDoubleClick);
  EXPECT_FALSE(panel->shown);
  EXPECT_FALSE(visible(fake.display, panel->handle));

  trayClick(kMessageLeftButtonDown);
  EXPECT_TRUE(panel->shown);
  EXPECT_TRUE(visible(fake.display, panel->handle));
  trayClick(kMessageLeftButtonDown);
  EXPECT_TRUE(panel->shown);
}

// With no choice scripted, the menu is dismissed. It still opens with the default items, at the
// pointer position and owned by the panel.
TEST_F(PanelTest, ARightClickOnTheTrayOpensItsMenuAtTheCursor) {
  start();
  fake.windows.closeRequested(panel->handle);
  pump();
  fake.windows.pointerMoved({1800, 1060});

  trayClick(kMessageRightButtonDown);  // dismissed: nothing happens
  ASSERT_EQ(fake.menu.shown().size(), 1u);
  EXPECT_EQ(fake.menu.shown()[0].items, trayMenu({}));
  EXPECT_EQ(fake.menu.shown()[0].screen, (Point{1800, 1060}));
  EXPECT_EQ(fake.menu.shown()[0].owner, panel->handle);
  EXPECT_FALSE(panel->shown);

  fake.menu.scriptChoice(kCommandShow);
  trayClick(kMessageRightButtonDown);
  EXPECT_TRUE(panel->shown);
  EXPECT_TRUE(visible(fake.display, panel->handle));

  // A right click on icon 3 opens no menu, so the count stays at 2.
  trayClick(kMessageRightButtonDown, 3);
  EXPECT_EQ(fake.menu.shown().size(), 2u);
}

// pump returns false once the quit message arrives. The tray icon is added and removed exactly
// once, and the window and its user data are gone by then.
TEST_F(PanelTest, ExitFromTheTrayMenuRemovesTheIconThenEndsTheProgram) {
  start();
  fake.menu.scriptChoice(kCommandExit);
  fake.windows.postMessage(panel->handle, kMessageTrayNotify, 0, kMessageRightButtonDown);
  EXPECT_FALSE(pump());
  EXPECT_EQ(quitCode, 0);
  EXPECT_TRUE(fake.tray.icons().empty());
  EXPECT_EQ(fake.tray.calls(), (std::vector<std::string>{"add 0", "remove 0"}));
  EXPECT_EQ(fake.display.surfaceOf(panel->handle), nullptr);
  EXPECT_EQ(fake.windows.userData(panel->handle), nullptr);
}

// The tray menu's graph item and G in the main window both ask for the graph; no other key does.
TEST_F(PanelTest, TheTrayMenusGraphItemAndTheGKeyAskForTheGraph) {
  start();
  int asked = 0;
  panel->graphRequested = [&] { ++asked; };
  fake.menu.scriptChoice(kCommandGraph);
  trayClick(kMessageRightButtonDown);
  EXPECT_EQ(asked, 1);
  pressKey(virtual_key::kG);
  releaseKey(virtual_key::kG);
  EXPECT_EQ(asked, 2);
  // 'H' is pressed here as any key other than G.
  pressKey('H');
  releaseKey('H');
  EXPECT_EQ(asked, 2);
}

}  // namespace
