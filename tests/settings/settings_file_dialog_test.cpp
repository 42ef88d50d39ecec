#include "settings/settings_file_dialog.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/fake/fake_shell.h"

namespace {

constexpr WindowHandle kOwner{7};

struct DialogCase {
  std::optional<std::string> answer;  // nothing: the user cancelled
  bool loads;                         // what chooseSettingsFileToLoad says
  std::string extension;              // the text from `extension` on, after a confirmed name
};

class SettingsFileDialogTest : public ::testing::TestWithParam<DialogCase> {};

TEST_P(SettingsFileDialogTest, LoadsOnlyIniInAnyCaseAndKeepsEveryConfirmedName) {
  const DialogCase& c = GetParam();
  FakeFileDialogs dialogs;
  dialogs.scriptAnswer(c.answer);
  SettingsFileDialog dialog(dialogs);

  EXPECT_EQ(dialog.chooseSettingsFileToLoad(kOwner), c.loads);

  ASSERT_EQ(dialogs.shown().size(), 1u);
  const FakeFileDialogs::Shown& shown = dialogs.shown()[0];
  EXPECT_FALSE(shown.save);
  EXPECT_EQ(shown.owner, kOwner);
  EXPECT_EQ(shown.filterName, "All supported files");
  EXPECT_EQ(shown.filterPattern, "*.ini");
  EXPECT_EQ(shown.defaultExtension, "");
  if (c.answer) {
    EXPECT_EQ(dialog.path, *c.answer);
    EXPECT_EQ(dialog.path.substr(dialog.extension), c.extension);
  } else {
    EXPECT_EQ(dialog.path, "");
  }
}

INSTANTIATE_TEST_SUITE_P(Answers, SettingsFileDialogTest,
                         ::testing::Values(DialogCase{"/home/user/walk.ini", true, ".ini"},
                                           DialogCase{"/home/user/Walk.INI", true, ".INI"},
                                           DialogCase{"C:\\Users\\me\\walk.Ini", true, ".Ini"},
                                           DialogCase{"/home/user/walk.ini.bak", false, ".bak"},
                                           DialogCase{"/home/user/walk.inix", false, ".inix"},
                                           DialogCase{"/home/user/walk", false, ""},
                                           DialogCase{"/home/my.settings/walk", false, ""},
                                           DialogCase{"C:\\my.settings\\walk", false, ""},
                                           DialogCase{"/home/user/.ini", true, ".ini"},
                                           DialogCase{std::nullopt, false, ""}));

TEST(SettingsFileDialog, SaveAcceptsAnyConfirmedNameWithIniAsDefaultExtension) {
  FakeFileDialogs dialogs;
  dialogs.scriptAnswer("/home/user/walk.txt");
  dialogs.scriptAnswer(std::nullopt);
  SettingsFileDialog dialog(dialogs);

  EXPECT_TRUE(dialog.chooseSettingsFileToSave(kOwner));
  EXPECT_EQ(dialog.path, "/home/user/walk.txt");
  EXPECT_EQ(dialog.path.substr(dialog.extension), ".txt");

  dialog.path.clear();
  EXPECT_FALSE(dialog.chooseSettingsFileToSave(kOwner));
  EXPECT_EQ(dialog.path, "");

  ASSERT_EQ(dialogs.shown().size(), 2u);
  EXPECT_TRUE(dialogs.shown()[0].save);
  EXPECT_EQ(dialogs.shown()[0].owner, kOwner);
  EXPECT_EQ(dialogs.shown()[0].filterName, "All supported files");
  EXPECT_EQ(dialogs.shown()[0].filterPattern, "*.ini");
  EXPECT_EQ(dialogs.shown()[0].defaultExtension, "ini");
}

}  // namespace
