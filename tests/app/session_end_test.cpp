// The whole program on the fake platform, ended every way it can end: whatever the user changed
// is in the settings file afterwards, and a hidden window can always come back.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "locomotion/walk_state.h"
#include "platform/window_messages.h"
#include "program_run.h"
#include "resources/resources.h"
#include "settings/settings_file.h"

namespace {

constexpr char kSettingsFile[] = "./veltrad.ini";
constexpr Point kThresholdFLUpButton{180 + 5, 230 + 5};
constexpr Point kLoadSettingsButton{80 + 5, 410 + 5};

// The settings file after one press of the thresholdFL up button.
std::string changedSettingsText() {
  WalkState changed = defaultSettings();
  changed.thresholdFL = static_cast<float>(static_cast<double>(changed.thresholdFL) + 1.0);
  return settingsFileText(changed);
}

struct WayOut {
  const char* name;
  // Scripts the end; the program must have saved the change once the script ran.
  std::function<void(ProgramRun&)> end;
};

const WayOut kWaysOut[] = {
    {"the tray menu's exit", [](ProgramRun& run) { scriptExitFromTray(run); }},
    {"a termination signal",
     [](ProgramRun& run) { run.script([&run] { run.fake.session.listener()->endRequested(); }); }},
    // The menu closes at once, as if dismissed: the item the user would have taken is not.
    {"a termination signal while the tray menu is open",
     [](ProgramRun& run) {
       run.script([&run] {
         run.fake.menu.scriptChoice(kCommandShow);
         run.fake.menu.scriptWhileOpen([&run] { run.fake.session.listener()->endRequested(); });
         run.rightClickTray();
       });
     }},
    {"the close box where no tray runs",
     [](ProgramRun& run) {
       run.script([&run] {
         run.fake.tray.setTrayRuns(false);
         run.fake.windows.closeRequested(run.mainWindow());
       });
     }},
    // The process may be ended right after either call returns: the file is checked then.
    {"the desktop session ending",
     [](ProgramRun& run) {
       run.script([&run] {
         run.fake.session.listener()->sessionEnding();
         EXPECT_EQ(fileText(kSettingsFile), changedSettingsText());
       });
       scriptExitFromTray(run);
     }},
    {"the display going away",
     [](ProgramRun& run) {
       run.script([&run] {
         run.fake.session.listener()->displayLost();
         EXPECT_EQ(fileText(kSettingsFile), changedSettingsText());
       });
       scriptExitFromTray(run);
     }},
};

TEST(SessionEnd, EveryWayOutSavesTheChangedSettingsAndEndsInOrder) {
  for (const WayOut& way : kWaysOut) {
    SCOPED_TRACE(way.name);
    TemporaryFolder folder;
    runInChildProcess(folder.path(), [&way] {
      auto& run = *new ProgramRun();
      run.script([&run] { run.click(kThresholdFLUpButton); });
      way.end(run);

      EXPECT_EQ(run.run(), 0);
      EXPECT_EQ(fileText(kSettingsFile), changedSettingsText());
      EXPECT_TRUE(run.fake.tray.icons().empty());
      EXPECT_EQ(run.windowState(), "no window");
      EXPECT_EQ(run.fake.session.listener(), nullptr);
    });
  }
}

TEST(SessionEnd, ASecondStartShowsTheHiddenWindowAgain) {
  TemporaryFolder folder;
  runInChildProcess(folder.path(), [] {
    auto& run = *new ProgramRun();
    run.script([&run] { run.fake.windows.closeRequested(run.mainWindow()); });
    run.script([&run] {
      ASSERT_EQ(run.windowState(), "hidden");
      run.fake.session.listener()->showRequested();
      EXPECT_EQ(run.windowState(), "shown");
    });
    scriptExitFromTray(run);
    EXPECT_EQ(run.run(), 0);
  });
}

TEST(SessionEnd, LoadingAFileThatDoesNotExistKeepsTheCalibration) {
  TemporaryFolder folder;
  runInChildProcess(folder.path(), [] {
    WalkState calibrated = defaultSettings();
    calibrated.loadMax = {310.5f, 402.25f, 388.0f, 297.75f, 305.0f, 399.5f, 391.0f, 300.25f};
    calibrated.numStep = 4321;
    saveSettings(calibrated, kSettingsFile);
    auto& run = *new ProgramRun();
    run.script([&run] {
      run.fake.fileDialogs.scriptAnswer(
          (std::filesystem::current_path() / "walk.ibi.ini").string());
      run.click(kLoadSettingsButton);
    });
    scriptExitFromTray(run);

    EXPECT_EQ(run.run(), 0);
    EXPECT_EQ(run.fake.fileDialogs.shown().size(), 1u);
    EXPECT_EQ(fileText(kSettingsFile), settingsFileText(calibrated));
  });
}

}  // namespace
