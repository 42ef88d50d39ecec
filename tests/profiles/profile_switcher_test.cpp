#include "profiles/profile_switcher.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "collected_report.h"
#include "file_text.h"
#include "locomotion/walk_state.h"
#include "settings/settings_file.h"

namespace {

namespace fs = std::filesystem;

constexpr char kMainFile[] =
    "[param]\ncomID=4\nthresholdFL=-33.37\nwalkSpeedFB=0.3\nnumStep=10\n[emulation]\nappMode=1\n";

FocusedWindow program(std::string exe, std::string windowClass) {
  return {std::move(exe), std::move(windowClass), "", "title", false};
}

const FocusedWindow kPanel{"veltrad", "Veltrad", "veltrad", "Veltrad", true};

// A switcher over the main settings of kMainFile, with a VR profile and a keyboard game's
// profile in a folder of its own; it logs what a switch asks of the program.
class Switching : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = fs::temp_directory_path() /
             ("veltrad-switch-" +
              std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(folder);
    fs::create_directories(folder / "profiles");
    std::ofstream(folder / "profiles" / "vr.ini", std::ios::binary)
        << "[match]\nexe=vrapp\n[emulation]\nappMode=0\n[param]\nwalkSpeedFB=0.8\n";
    std::ofstream(folder / "profiles" / "keys.ini", std::ios::binary)
        << "[match]\nclass=KeyGame\n[param]\nthresholdFL=-20\n";
    loadSettingsFromText(state, kMainFile);
    loadSettingsFromText(mainAsRead, kMainFile);
    switcher.emplace(state, (folder / "profiles").string(), report.sink,
                     ProfileSwitcher::Effects{
                         [this] { events.push_back("let go"); },
                         [this](const std::string& name) { events.push_back("to " + name); }});
    switcher->start();
  }
  void TearDown() override { fs::remove_all(folder); }

  std::string mainPath() const { return (folder / "veltrad.ini").string(); }

  fs::path folder;
  WalkState state;
  WalkState mainAsRead;
  CollectedReport report;
  std::vector<std::string> events;
  std::optional<ProfileSwitcher> switcher;
};

TEST_F(Switching, FollowsTheFocusAndRestoresTheMainSettingsExactly) {
  state.walkSpeedLR = 0.0123f;  // an edit of the main settings that no text holds exactly
  switcher->focusChanged(program("vrapp", "VrApp"));
  EXPECT_EQ(state.appMode, kAppModeVr);
  EXPECT_EQ(state.walkSpeedFB, 0.8f);
  EXPECT_EQ(state.thresholdFL, mainAsRead.thresholdFL);
  switcher->focusChanged(kPanel);
  EXPECT_EQ(switcher->activeName(), "vr");
  switcher->focusChanged(program("game.x86_64", "KeyGame"));
  EXPECT_EQ(state.thresholdFL, -20.0f);
  EXPECT_EQ(state.appMode, kAppModeDesktop);
  switcher->focusChanged(program("editor", "Editor"));
  EXPECT_EQ(state.walkSpeedLR, 0.0123f);
  EXPECT_EQ(settingsFileText(state), [this] {
    WalkState edited = mainAsRead;
    edited.walkSpeedLR = 0.0123f;
    return settingsFileText(edited);
  }());
  // Each switch lets go first; the panel taking the focus switches nothing.
  EXPECT_EQ(events,
            (std::vector<std::string>{"let go", "to vr", "let go", "to keys", "let go", "to "}));
}

TEST_F(Switching, EditsGoToTheActiveProfileAndTheMainFileKeepsItsValues) {
  switcher->focusChanged(program("game", "KeyGame"));
  state.thresholdFL = -25.0f;  // tuned on the panel while the game is in front
  state.numStep = 99;          // steps belong to the device, in veltrad.ini
  switcher->focusChanged(program("editor", "Editor"));
  EXPECT_EQ(state.thresholdFL, mainAsRead.thresholdFL);
  switcher->save(mainPath());
  WalkState saved;
  loadSettings(saved, mainPath());
  EXPECT_EQ(saved.thresholdFL, mainAsRead.thresholdFL);
  EXPECT_EQ(saved.numStep, 99);
  EXPECT_EQ(fileText(folder / "profiles" / "keys.ini"),
            "[match]\r\nclass=KeyGame\r\n[param]\r\nthresholdFL=-25.00\r\n");
  // An untouched profile keeps its file as its user wrote it.
  EXPECT_EQ(fileText(folder / "profiles" / "vr.ini"),
            "[match]\nexe=vrapp\n[emulation]\nappMode=0\n[param]\nwalkSpeedFB=0.8\n");
  switcher->focusChanged(program("game", "KeyGame"));
  EXPECT_EQ(state.thresholdFL, -25.0f);
}

TEST_F(Switching, PinnedOrMainSettingsStayWhateverIsInFront) {
  switcher->pin("vr");
  EXPECT_EQ(switcher->activeName(), "vr");
  switcher->focusChanged(program("game", "KeyGame"));
  EXPECT_EQ(switcher->activeName(), "vr");
  switcher->useMain();
  EXPECT_EQ(switcher->activeName(), "");
  switcher->focusChanged(program("vrapp", ""));
  EXPECT_EQ(switcher->activeName(), "");
  switcher->followFocus();
  EXPECT_EQ(switcher->activeName(), "vr");
  switcher->pin("unknown");
  EXPECT_EQ(switcher->choice(), ProfileSwitcher::Choice::kFollowFocus);
}

// 新規… while a profile is pinned: the new profile starts from the settings in force, as far as
// they differ from the main ones.
TEST_F(Switching, NewProfileIsForTheLastOtherProgramAndTakesTheSettingsInForce) {
  EXPECT_FALSE(switcher->createForLastWindow());
  switcher->pin("vr");
  switcher->focusChanged(program("shooter.exe", "Shooter"));
  switcher->focusChanged(kPanel);
  ASSERT_TRUE(switcher->createForLastWindow());
  EXPECT_EQ(fileText(folder / "profiles" / "shooter.ini"),
            "[match]\r\nexe=shooter.exe\r\nclass=Shooter\r\n[param]\r\nwalkSpeedFB=0.80\r\n"
            "[emulation]\r\nappMode=0\r\n");
  EXPECT_EQ(switcher->profiles().size(), 3u);
  EXPECT_EQ(switcher->activeName(), "vr");
  switcher->followFocus();
  EXPECT_EQ(switcher->activeName(), "shooter");
  EXPECT_EQ(state.appMode, kAppModeVr);
  switcher->focusChanged(program("editor", ""));
  EXPECT_EQ(state.walkSpeedFB, mainAsRead.walkSpeedFB);
}

// Edits made outside the program while it runs: the main file, as an editor writes it.
TEST_F(Switching, MainFileEditedOutsideIsTakenAndTheSaveKeepsBothSides) {
  std::ofstream(mainPath(), std::ios::binary) << kMainFile;
  switcher->load(mainPath());
  EXPECT_FALSE(switcher->takeOutsideEdits(mainPath())) << "nothing was edited yet";
  state.thresholdFL = -40.0f;  // a click on the panel
  state.numStep = 12;          // steps walked
  std::ofstream(mainPath(), std::ios::binary)
      << "[param]\ncomID=4\nthresholdFL=-10\nwalkSpeedFB=0.3\nwalkFThreshold=0.12\n"
         "numStep=10\n[emulation]\nappMode=1\n[osc]\nenabled=1\n";
  events.clear();
  EXPECT_TRUE(switcher->takeOutsideEdits(mainPath()));
  EXPECT_EQ(state.walkFThreshold, 0.12f);
  EXPECT_TRUE(state.oscEnabled);
  EXPECT_EQ(state.thresholdFL, -40.0f);
  EXPECT_EQ(state.numStep, 12);
  EXPECT_EQ(events, std::vector<std::string>{"let go"});
  EXPECT_NE(report.lines.find("settings: took the edit of " + mainPath()), std::string::npos);
  switcher->save(mainPath());
  EXPECT_FALSE(switcher->takeOutsideEdits(mainPath())) << "our own save came back as an edit";
  EXPECT_EQ(fileText(mainPath()), settingsFileText(state));
}

// An edit the watch has not delivered yet (or that came just before the exit) is read before
// the save, never overwritten.
TEST_F(Switching, SaveTakesAnOutsideEditItHadNotReadFirst) {
  std::ofstream(mainPath(), std::ios::binary) << kMainFile;
  switcher->load(mainPath());
  state.walkSpeedLR = 0.2f;
  std::ofstream(mainPath(), std::ios::binary)
      << kMainFile << "[osc]\nenabled=1\nhost=10.0.0.5\n[param]\nwalkFThreshold=0.5\n";
  switcher->save(mainPath());
  WalkState saved;
  loadSettings(saved, mainPath());
  EXPECT_EQ(saved.walkSpeedLR, 0.2f);
  EXPECT_TRUE(saved.oscEnabled);
  EXPECT_EQ(saved.oscHost, "10.0.0.5");
  EXPECT_EQ(saved.walkFThreshold, 0.04f) << "only the first [param] counts, as at start";
}

TEST_F(Switching, ProfileFilesEditedOrMadeOutsideAreTaken) {
  switcher->focusChanged(program("vrapp", "VrApp"));
  state.walkSpeedLR = 0.2f;  // tuned on the panel for the VR app
  std::ofstream(folder / "profiles" / "vr.ini")
      << "[match]\nexe=vrapp\n[emulation]\nappMode=0\n[param]\nwalkSpeedFB=0.6\n";
  std::ofstream(folder / "profiles" / "new.ini") << "[match]\nexe=other\n[param]\nthresholdL=-90\n";
  events.clear();
  EXPECT_TRUE(switcher->takeOutsideEdits(mainPath()));
  EXPECT_EQ(state.walkSpeedFB, 0.6f);
  EXPECT_EQ(state.walkSpeedLR, 0.2f);
  EXPECT_EQ(events, std::vector<std::string>{"let go"});
  switcher->focusChanged(program("other", ""));
  EXPECT_EQ(switcher->activeName(), "new");
  EXPECT_EQ(state.thresholdL, -90.0f);
  switcher->save(mainPath());
  EXPECT_FALSE(switcher->takeOutsideEdits(mainPath()));
  EXPECT_EQ(fileText(folder / "profiles" / "vr.ini"),
            "[match]\r\nexe=vrapp\r\n[param]\r\nwalkSpeedFB=0.60\r\nwalkSpeedLR=0.20\r\n"
            "[emulation]\r\nappMode=0\r\n");
}

// An editor may remove or empty the file before writing the new one: not an edit to take.
TEST_F(Switching, FileGoneOrEmptiedIsNoEdit) {
  std::ofstream(mainPath(), std::ios::binary) << kMainFile;
  switcher->load(mainPath());
  std::ofstream(mainPath(), std::ios::binary | std::ios::trunc).close();
  EXPECT_FALSE(switcher->takeOutsideEdits(mainPath()));
  fs::remove(mainPath());
  fs::remove(folder / "profiles" / "keys.ini");
  EXPECT_FALSE(switcher->takeOutsideEdits(mainPath()));
  EXPECT_EQ(state.comID, 4);
}

}  // namespace
