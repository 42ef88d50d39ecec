/*
 * Tests SettingsFileDialog against FileDialogsFake, whose scripted answers stand for what the user
 * confirms in the file dialog. Each parameter case places the confirmed name in a fresh folder, as
 * a file or not, then checks three things: what chooseSettingsFileToLoad returns, the dialog
 * settings the fake recorded, and the path and extension index the dialog keeps. Loading succeeds
 * only for an existing regular file whose extension is .ini in any letter case. Saving takes any
 * confirmed name.
 */
#include "settings/settings_file_dialog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/fake/fake_file_dialogs.h"

namespace {

// The fake records the owner it was given, and the tests expect this value back unchanged.
constexpr WindowHandle kOwner{7};

struct DialogCase {
  // The confirmed name inside a fresh folder; nothing: the user cancelled.
  std::optional<std::string> answer;
  bool exists;            // whether the name names a file
  bool loads;             // what chooseSettingsFileToLoad says
  std::string extension;  // the text from `extension` on, after a confirmed name
};

class SettingsFileDialogTest : public ::testing::TestWithParam<DialogCase> {
 protected:
  // The folder name joins the random seed and the test name, so each instantiation such as
  // Answers/SettingsFileDialogTest.X/3 gets its own folder; removing it first clears what an
  // earlier run with the same seed left.
  void SetUp() override {
    folder_ =
        std::filesystem::temp_directory_path() /
        ("veltrad-dialog-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
         "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  // The UTF-8 path of `name` in the folder, made a file when `exists`.
  std::string place(const std::string& name, bool exists) const {
    // The bytes are copied unchanged into a u8string, so the path the fake hands back is exactly
    // the byte string compared later; on POSIX a backslash is an ordinary file name character.
    const std::u8string full =
        (folder_.u8string() + u8"/") + std::u8string(name.begin(), name.end());
    const std::filesystem::path path(full);
    if (exists) {
      // Needed for "my.settings/walk", whose parent folder my.settings must exist before the file
      // can be made.
      std::filesystem::create_directories(path.parent_path());
      std::ofstream(path) << "[param]\n";
    }
    return std::string(full.begin(), full.end());
  }

  std::filesystem::path folder_;
};

TEST_P(SettingsFileDialogTest, LoadsOnlyAnExistingIniInAnyCaseAndKeepsEveryConfirmedName) {
  const DialogCase& c = GetParam();
  FileDialogsFake dialogs;
  // Without a confirmed name nothing is placed, and the scripted nullopt stands for a cancel.
  const std::optional<std::string> answer =
      c.answer ? std::optional(place(*c.answer, c.exists)) : std::nullopt;
  dialogs.scriptAnswer(answer);
  SettingsFileDialog dialog(dialogs);

  EXPECT_EQ(dialog.chooseSettingsFileToLoad(kOwner), c.loads);

  ASSERT_EQ(dialogs.shown().size(), 1u);
  const FileDialogsFake::Shown& shown = dialogs.shown()[0];
  EXPECT_FALSE(shown.save);
  EXPECT_EQ(shown.owner, kOwner);
  EXPECT_EQ(shown.filterName, "All supported files");
  EXPECT_EQ(shown.filterPattern, "*.ini");
  EXPECT_EQ(shown.defaultExtension, "");
  if (answer) {
    EXPECT_EQ(dialog.path, *answer);
    // The extension index points into path. For example, "walk.ini.bak" gives ".bak", and
    // "my.settings\\walk" gives "" because the backslash counts as a separator and the dot before
    // it belongs to a folder.
    EXPECT_EQ(dialog.path.substr(dialog.extension), c.extension);
  } else {
    EXPECT_EQ(dialog.path, "");
  }
}

INSTANTIATE_TEST_SUITE_P(Answers, SettingsFileDialogTest,
                         ::testing::Values(DialogCase{"walk.ini", true, true, ".ini"},
                                           DialogCase{"Walk.INI", true, true, ".INI"},
                                           DialogCase{"me\\walk.Ini", true, true, ".Ini"},
                                           DialogCase{"walk.ini.bak", true, false, ".bak"},
                                           DialogCase{"walk.inix", true, false, ".inix"},
                                           DialogCase{"walk", true, false, ""},
                                           DialogCase{"my.settings/walk", true, false, ""},
                                           DialogCase{"my.settings\\walk", true, false, ""},
                                           DialogCase{".ini", true, true, ".ini"},
                                           DialogCase{"missing.ini", false, false, ".ini"},
                                           DialogCase{std::nullopt, false, false, ""}));

// The name ends in .ini and exists, but it is a folder, so loading is refused.
TEST(SettingsFileDialog, RefusesAFolderNamedLikeASettingsFile) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / "veltrad-dialog-folder.ini";
  std::filesystem::create_directories(folder);
  FileDialogsFake dialogs;
  const std::u8string name = folder.u8string();
  dialogs.scriptAnswer(std::string(name.begin(), name.end()));
  SettingsFileDialog dialog(dialogs);
  EXPECT_FALSE(dialog.chooseSettingsFileToLoad(kOwner));
  std::filesystem::remove_all(folder);
}

TEST(SettingsFileDialog, SaveAcceptsAnyConfirmedNameWithIniAsDefaultExtension) {
  FileDialogsFake dialogs;
  dialogs.scriptAnswer("/home/user/walk.txt");
  // Answers are used in order: the second call below gets the cancel.
  dialogs.scriptAnswer(std::nullopt);
  SettingsFileDialog dialog(dialogs);

  EXPECT_TRUE(dialog.chooseSettingsFileToSave(kOwner));
  EXPECT_EQ(dialog.path, "/home/user/walk.txt");
  EXPECT_EQ(dialog.path.substr(dialog.extension), ".txt");

  // Cleared first, so the empty path afterwards shows only that a cancel leaves path unset.
  dialog.path.clear();
  EXPECT_FALSE(dialog.chooseSettingsFileToSave(kOwner));
  EXPECT_EQ(dialog.path, "");

  ASSERT_EQ(dialogs.shown().size(), 2u);
  EXPECT_TRUE(dialogs.shown()[0].save);
  EXPECT_EQ(dialogs.shown()[0].owner, kOwner);
  EXPECT_EQ(dialogs.shown()[0].filterName, "All supported files");
  EXPECT_EQ(dialogs.shown()[0].filterPattern, "*.ini");
  // Save gets "ini" as its default extension, without the dot, while load's default extension is
  // empty.
  EXPECT_EQ(dialogs.shown()[0].defaultExtension, "ini");
}

}  // namespace
