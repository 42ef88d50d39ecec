#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "locomotion/walk_state.h"
#include "panel/panel_layout.h"
#include "panel/ui_ex.h"
#include "platform/fake/fake_platform.h"
#include "platform/window_messages.h"
#include "resources/resources.h"
#include "sensor/sensor_link.h"
#include "settings/settings_file.h"

// The panel on the fake platform, started the way the program starts it, and
// driven the way a user drives it: pointer presses and releases at screen
// positions, keys, tray clicks, then the waiting messages handled as the main
// loop handles them.
class PanelTest : public ::testing::Test {
 protected:
  static constexpr Color kWhite = 0xFFFFFF;
  static constexpr Color kCyan = 0xFFFF00;
  static constexpr Color kGrey = 0x7D7D7D;
  static constexpr Color kPanelColor = 0x191919;
  static constexpr Point kWindowAt{100, 100};

  PanelTest() { loadSettingsFromText(state, ""); }

  // Construction, the main window, id 0, the tray icon, the panel, showing.
  void start(Platform& on, SensorLink& with) {
    panel.emplace(on, with, state);
    createWindow();
    fake.tray.add(panel->handle, kMainTrayIconId, kIconResource, "KorvaneVeltrad");
    panel->buildPanel();
    showPanel();
  }
  void start() { start(platform, link); }

  void createWindow() {
    panel->create(fake.windows, kIconResource, kCursorArrow, kPanelColor, "win", "Veltrad",
                  0x00CA0000, kWindowAt.x, kWindowAt.y, 440, 475);
    panel->id = 0;
  }
  void showPanel() {
    panel->shown = true;
    fake.windows.showWindow(panel->handle, kShowShow);
    pump();
  }

  // Handles every waiting message, paints included; false once the quit
  // message was taken (its exit code is then in quitCode).
  bool pump() {
    WindowMessage message;
    while (fake.windows.peekMessage(message)) {
      if (!fake.windows.getMessage(message)) {
        quitCode = static_cast<int>(message.wParam);
        return false;
      }
      fake.windows.dispatchMessage(message);
    }
    return true;
  }

  // The main window's client origin, in screen coordinates.
  Point clientOrigin() {
    const Point inside = fake.windows.screenToClient(panel->handle, {0, 0});
    return {-inside.x, -inside.y};
  }
  // Where a widget sits in the main window's client area.
  Rect placeOf(const UI_Window& widget) {
    const Point origin = clientOrigin();
    return fake.windows.windowRect(widget.handle).offset({-origin.x, -origin.y});
  }
  Point centreOf(const UI_Window& widget) {
    const Rect r = fake.windows.windowRect(widget.handle);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  void pressAndRelease(Point pressAt, Point releaseAt) {
    fake.windows.pointerPressed(pressAt, PointerButton::left);
    pump();
    fake.windows.pointerReleased(releaseAt, PointerButton::left);
    pump();
  }
  void click(const UI_Button& button, int times = 1) {
    for (int i = 0; i < times; ++i) {
      pressAndRelease(centreOf(button), centreOf(button));
    }
  }
  void trayClick(LParam mouseMessage, WParam iconId = kMainTrayIconId) {
    fake.windows.postMessage(panel->handle, kMessageTrayNotify, iconId, mouseMessage);
    pump();
  }
  void pressKey(std::uint32_t virtualKey) {
    fake.windows.keyPressed(panel->handle, virtualKey);
    pump();
  }
  void releaseKey(std::uint32_t virtualKey) {
    fake.windows.keyReleased(panel->handle, virtualKey);
    pump();
  }

  // Refreshes the live displays a reading period after the last refresh, when new numbers
  // show.
  void refresh(bool inputLive = true) {
    fake.sleeper.advance(UIEx::kNumberPeriodMs);
    panel->refreshPanel(inputLive, fake.sleeper.nowMilliseconds());
  }

  std::vector<DrawOp> textOps(WindowHandle window) const {
    std::vector<DrawOp> texts;
    for (const DrawOp& op : fake.display.opsOf(window)) {
      if (op.op == DrawOpKind::text) {
        texts.push_back(op);
      }
    }
    return texts;
  }
  // The text a display shows on screen now: the last one it drew.
  std::string drawnText(const UI_Text& display) const {
    const std::vector<DrawOp> texts = textOps(display.handle);
    return texts.empty() ? std::string("(nothing drawn)") : texts.back().text;
  }
  Color drawnColor(const UI_Text& display) const {
    const std::vector<DrawOp> texts = textOps(display.handle);
    return texts.empty() ? 0xDEADBEEF : texts.back().color;
  }

  PlatformFake fake;
  Platform platform = fake.platform();
  SensorLink link;
  WalkState state;
  std::optional<UIEx> panel;  // destroyed before the platform it uses
  int quitCode = -1;
};

// Runs the test inside a fresh empty folder, as the working folder, and goes
// back (and removes it) afterwards.
class InTemporaryFolder {
 public:
  InTemporaryFolder();
  ~InTemporaryFolder();
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path previous_;
  std::filesystem::path path_;
};
