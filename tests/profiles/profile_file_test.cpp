#include "profiles/profile_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "collected_report.h"
#include "default_settings.h"
#include "file_text.h"
#include "locomotion/walk_state.h"
#include "profile_round_trip.h"
#include "settings/settings_file.h"

namespace {

namespace fs = std::filesystem;

FocusedWindow window(std::string exe, std::string windowClass, std::string instance,
                     std::string title) {
  return {std::move(exe), std::move(windowClass), std::move(instance), std::move(title), false};
}

struct MatchCase {
  const char* rules;  // the [match] lines
  FocusedWindow window;
  bool matches;
};

TEST(ProfileMatch, EveryGivenRuleMustHold) {
  const FocusedWindow game = window("Game.x86_64", "GameClass", "game", "Forest — Level 2");
  const MatchCase cases[] = {
      {"exe=game.x86_64", game, true},
      {"exe=GAME.X86_64", game, true},
      {"exe=/opt/game/Game.x86_64", game, true},
      {"exe=game", game, false},
      {"class=gameclass", game, true},
      {"class=GAME", game, true},
      {"class=Other", game, false},
      {"title=level 2", game, true},
      {"title=Level 3", game, false},
      {"exe=game.x86_64\nclass=GameClass\ntitle=Forest", game, true},
      {"exe=game.x86_64\nclass=Other", game, false},
      {"exe=game.exe", window("", "", "", ""), false},
      {"title=—", game, true},
  };
  for (const MatchCase& c : cases) {
    const auto profile = parseProfile("p", "p.ini", std::string("[match]\n") + c.rules + "\n");
    ASSERT_TRUE(profile) << c.rules;
    EXPECT_EQ(profile->match.matches(c.window), c.matches) << c.rules;
  }
}

TEST(ProfileFile, WithoutAUsableMatchIsNoProfile) {
  for (const char* text : {"", "[param]\nthresholdFL=-30\n", "[match]\n", "[match]\nexe=\n",
                           "[match]\nwhat=game.exe\n", "[other]\nexe=game.exe\n"}) {
    EXPECT_FALSE(parseProfile("p", "p.ini", text)) << text;
  }
}

TEST(ProfileFile, LaysOnlyItsOwnKeysOverTheMainSettings) {
  WalkState main;
  loadSettingsFromText(main, "[param]\ncomID=7\nthresholdFL=-30\nwalkSpeedFB=0.5\nnumStep=12\n");
  WalkState state = main;
  applyProfileSettingsText(state,
                           "[match]\nexe=game.exe\n[param]\nwalkSpeedFB=0.75\ncomID=9\n"
                           "loadMax0=999\nnumStep=5\nautoCalibration=1\n[emulation]\nappMode=0\n"
                           "[osc]\nenabled=1\n");
  EXPECT_EQ(state.walkSpeedFB, 0.75f);
  EXPECT_EQ(state.appMode, kAppModeVr);
  EXPECT_TRUE(state.oscEnabled);
  EXPECT_EQ(state.thresholdFL, -30.0f);
  // The device's own settings stay the main file's.
  EXPECT_EQ(state.comID, 7);
  EXPECT_EQ(state.loadMax[0], main.loadMax[0]);
  EXPECT_EQ(state.numStep, 12);
  EXPECT_EQ(state.autoCalibration, main.autoCalibration);
}

TEST(ProfileFile, WritesTheKeysThatDifferAndThoseItsUserWrote) {
  WalkState main = defaultSettings();
  WalkState state = main;
  state.thresholdFL = -20.0f;
  state.oscHost = " spaced ";
  state.numStep = 40;
  state.loadMax[3] = 1.0f;
  const std::string kept = "[emulation]\nmoveMode=1\n";
  EXPECT_EQ(profileFileText({"game.exe", "Game", ""}, profileSettingsText(state, main, kept)),
            "[match]\r\nexe=game.exe\r\nclass=Game\r\n"
            "[param]\r\nthresholdFL=-20.00\r\n"
            "[emulation]\r\nmoveMode=1\r\n"
            "[osc]\r\nhost=\" spaced \"\r\n");
}

// Every file of the settings fuzzer's corpus, read as a profile, is written back to a text that
// reads back to itself; so are a few profiles of our own.
TEST(ProfileFile, RoundTripHoldsForTheSettingsCorpus) {
  int profilesSeen = 0;
  for (const auto& entry : fs::directory_iterator(VELTRAD_SETTINGS_CORPUS)) {
    const std::string text = fileText(entry.path());
    EXPECT_TRUE(profileRoundTripHolds(text)) << entry.path();
    const std::string asProfile = "[match]\nexe=game.exe\n" + text;
    EXPECT_TRUE(profileRoundTripHolds(asProfile)) << entry.path();
    profilesSeen += rewrittenProfile(asProfile).empty() ? 0 : 1;
  }
  EXPECT_GT(profilesSeen, 0);
  for (const char* text : {"[match]\nclass=\"'q'\"\ntitle= a = b \n[param]\nwalkSpeedFB=0.333\n",
                           "[MATCH]\nEXE=Game.EXE\n[param]\nthresholdFL=nan\n[osc]\nhost=\"\"\n"}) {
    EXPECT_TRUE(profileRoundTripHolds(text)) << text;
    EXPECT_FALSE(rewrittenProfile(text).empty()) << text;
  }
}

class ProfileFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    folder =
        fs::temp_directory_path() /
        ("veltrad-profiles-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder);
    fs::create_directories(folder);
  }
  void TearDown() override { fs::remove_all(folder); }

  void write(const std::string& name, const std::string& text) {
    std::ofstream(folder / name, std::ios::binary) << text;
  }

  fs::path folder;
  CollectedReport report;
};

TEST_F(ProfileFolder, ReadsProfilesInNameOrderAndSkipsBadOnesWithOneLineEach) {
  write("b-keyboard.ini", "[match]\nclass=Game\n[param]\nthresholdFL=-20\n");
  write("a-vr.INI", "[match]\nexe=vrapp.exe\n[emulation]\nappMode=0\n");
  write("c-nomatch.ini", "[param]\nthresholdFL=-10\n");
  write("notes.txt", "[match]\nexe=x\n");
  fs::create_directory(folder / "d-folder.ini");
  const std::vector<Profile> profiles = loadProfiles(folder.string(), report.sink);
  ASSERT_EQ(profiles.size(), 2u);
  EXPECT_EQ(profiles[0].name, "a-vr");
  EXPECT_EQ(profiles[1].name, "b-keyboard");
  const std::string lines = report.lines;
  EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 2) << lines;
  EXPECT_NE(lines.find("c-nomatch.ini"), std::string::npos) << lines;
  EXPECT_NE(lines.find("d-folder.ini"), std::string::npos) << lines;
}

TEST_F(ProfileFolder, NoFolderIsNoProfileAndNothingSaid) {
  EXPECT_TRUE(loadProfiles((folder / "missing").string(), report.sink).empty());
  EXPECT_EQ(report.lines, "");
}

TEST_F(ProfileFolder, TheFirstOfTwoMatchingProfilesWinsWithOneLine) {
  write("1-first.ini", "[match]\nexe=game.exe\n");
  write("2-second.ini", "[match]\ntitle=Game\n");
  const std::vector<Profile> profiles = loadProfiles(folder.string(), report.sink);
  EXPECT_EQ(findProfile(profiles, window("game.exe", "", "", "The Game"), report.sink), 0u);
  const std::string lines = report.lines;
  EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 1) << lines;
  EXPECT_EQ(findProfile(profiles, window("other.exe", "", "", "The Game"), report.sink), 1u);
  EXPECT_EQ(findProfile(profiles, window("other.exe", "", "", "Editor"), report.sink),
            std::nullopt);
}

TEST_F(ProfileFolder, NewProfileNamesAreSafeAndFree) {
  write("game.ini", "[match]\nexe=game.exe\n");
  write("game-2.ini", "[match]\nexe=game.exe\n");
  const std::string path = folder.string();
  EXPECT_EQ(newProfileName(window("game.exe", "", "", ""), path), "game-3");
  EXPECT_EQ(newProfileName(window("My Game!.x86_64", "", "", ""), path), "My_Game_");
  EXPECT_EQ(newProfileName(window("", "Steam", "steam", ""), path), "Steam");
  EXPECT_EQ(newProfileName(window("ゲーム.exe", "", "", ""), path), std::string(9, '_'));
  EXPECT_EQ(newProfileName(window(".hidden", "", "", ""), path), "profile.hidden");
}

}  // namespace
