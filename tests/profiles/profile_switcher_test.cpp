#include "profiles/profile_switcher.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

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
    switcher.emplace(state, (folder / "profiles").string(), report,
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
  std::ostringstream report;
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

}  // namespace
