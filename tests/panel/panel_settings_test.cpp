/*
 * Drives the panel's load and save buttons against scripted file dialogs, inside a fresh working
 * folder. Each test scripts the dialog answers and clicks the button. It then checks which dialogs
 * were shown, the settings state, the labels drawn and the files left behind.
 */
#include <filesystem>
#include <fstream>
#include <string>

#include "default_settings.h"
#include "file_text.h"
#include "panel_fixture.h"

namespace {

namespace fs = std::filesystem;

void writeFile(const fs::path& path, const std::string& text) {
  // Binary mode writes the text byte for byte, with no line-ending translation.
  std::ofstream(path, std::ios::binary) << text;
}

// Settings that differ from the defaults in every label the panel shows.
std::string otherSettings() {
  WalkState other = defaultSettings();
  other.comID = 12;
  other.appMode = kAppModeVr;
  other.moveMode = kMoveModeSideStep;
  other.autoCalibration = 1;
  other.walkFThreshold = 0.5f;
  other.numStep = 77;
  return settingsFileText(other);
}

class SettingsCommands : public PanelTest {
 protected:
  void SetUp() override { start(); }
  // This member is constructed after the PanelTest base and before SetUp, so the temporary folder
  // is already the working folder when the panel starts.
  InTemporaryFolder folder;
};

TEST_F(SettingsCommands, LoadsAFileEndingInIniInAnyCaseAndRewritesTheStateLabels) {
  // The upper-case extension shows that the .ini match ignores case.
  const fs::path file = folder.path() / "Other.INI";
  writeFile(file, otherSettings());
  fake.fileDialogs.scriptAnswer(file.string());

  click(panel->loadSettingsButton);

  ASSERT_EQ(fake.fileDialogs.shown().size(), 1u);
  EXPECT_FALSE(fake.fileDialogs.shown()[0].save);
  EXPECT_EQ(fake.fileDialogs.shown()[0].owner, panel->handle);
  EXPECT_EQ(state.comID, 12);
  EXPECT_EQ(state.walkFThreshold, 0.5f);
  EXPECT_EQ(state.numStep, 77);
  EXPECT_EQ(drawnText(panel->comIDText), "12");
  EXPECT_EQ(drawnText(panel->appModeText), "VRモード　　　　　　");
  EXPECT_EQ(drawnText(panel->moveModeText), "前進・横歩きモード");
  EXPECT_EQ(drawnText(panel->autoCalibrationText), "自動キャリブレーション：有効");
  // The step count is a live display that is drawn only on a refresh, so one refresh is needed
  // before its text can be read.
  panel->refreshPanel(true, fake.sleeper.nowMilliseconds());
  EXPECT_EQ(drawnText(panel->numStepText), "77");
}

TEST_F(SettingsCommands, RefusesOtherExtensionsAndCancelChangesNothing) {
  const fs::path backup = folder.path() / "veltrad.ini.bak";
  writeFile(backup, otherSettings());
  // Two answers are queued: this path for the first load, then a cancel for the second. The save
  // click finds no answer left.
  fake.fileDialogs.scriptAnswer(backup.string());
  fake.fileDialogs.scriptAnswer(std::nullopt);
  const std::string before = settingsFileText(state);

  click(panel->loadSettingsButton);
  // A refused file still leaves its path in the dialog state; only the later cancel clears it.
  EXPECT_EQ(panel->settingsDialog.path, backup.string());
  click(panel->loadSettingsButton);
  click(panel->saveSettingsButton);  // nothing scripted: cancelled

  EXPECT_EQ(fake.fileDialogs.shown().size(), 3u);
  EXPECT_EQ(settingsFileText(state), before);
  EXPECT_EQ(panel->settingsDialog.path, "");
  EXPECT_EQ(drawnText(panel->comIDText), "3");
  EXPECT_EQ(drawnText(panel->appModeText), "デスクトップモード");
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder.path())) {
    ++files;
  }
  // Only the backup written above remains, since the refused load and the cancelled save created
  // nothing.
  EXPECT_EQ(files, 1u);
}

TEST_F(SettingsCommands, SaveWritesTheCurrentSettingsUnderTheChosenName) {
  // These values are changed after start, so the file must hold the state as it is at save time.
  state.comID = 42;
  state.numStep = 1000;
  const fs::path file = folder.path() / "saved.ini";
  fake.fileDialogs.scriptAnswer(file.string());

  click(panel->saveSettingsButton);

  ASSERT_EQ(fake.fileDialogs.shown().size(), 1u);
  EXPECT_TRUE(fake.fileDialogs.shown()[0].save);
  EXPECT_EQ(fake.fileDialogs.shown()[0].defaultExtension, "ini");
  EXPECT_EQ(fileText(file), settingsFileText(state));
}

}  // namespace
