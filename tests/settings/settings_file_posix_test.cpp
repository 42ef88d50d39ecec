// The settings file where it is something else than a plain file of the user's: a pipe, a link
// to a device, a folder under a name the writer could use, a file of another owner.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "file_text.h"
#include "locomotion/walk_state.h"
#include "settings/settings_file.h"

namespace {

namespace fs = std::filesystem;

// A user with no files anywhere, for the cases where the program runs without root's rights.
constexpr uid_t kNobody = 65534;

class SettingsFileNotOurs : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() /
              ("veltrad-settings-posix-" + std::to_string(std::random_device{}()));
    ASSERT_TRUE(fs::create_directory(folder_));
    settings_ = (folder_ / "veltrad.ini").string();
  }
  void TearDown() override { fs::remove_all(folder_); }

  static WalkState changedSettings() {
    WalkState state;
    loadSettingsFromText(state, "[param]\ncomID=7\n");
    return state;
  }

  fs::path folder_;
  std::string settings_;
};

// What the reader does with a settings file that is no regular file: every default at once,
// and one line that says why. A pipe would have it wait for a writer forever, a link to
// /dev/zero read without end.
TEST_F(SettingsFileNotOurs, AnythingButARegularFileGivesTheDefaultsWithOneLine) {
  struct Case {
    const char* what;
    void (*make)(const std::string& path);
  };
  const Case cases[] = {
      {"a pipe", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }},
      {"a link to /dev/zero",
       [](const std::string& path) { fs::create_symlink("/dev/zero", path); }},
      {"a folder", [](const std::string& path) { fs::create_directory(path); }},
      {"a file far too large",
       [](const std::string& path) {
         std::ofstream out(path, std::ios::binary);
         out << "[param]\ncomID=9\n" << std::string(1 << 20, '#');
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(settings_);
    c.make(settings_);
    WalkState state = changedSettings();
    ::testing::internal::CaptureStderr();
    loadSettings(state, settings_);
    const std::string told = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(state.comID, 3);
    EXPECT_NE(told.find("settings: cannot read " + settings_), std::string::npos) << told;
    EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 1) << told;
  }
}

TEST_F(SettingsFileNotOurs, SavingLeavesAFolderOfTheUserUnderAnyOtherNameAlone) {
  for (const char* name : {"veltrad.ini.tmp", ".veltrad.ini.tmp"}) {
    fs::create_directory(folder_ / name);
    std::ofstream(folder_ / name / "mine") << "user's";
  }
  saveSettings(changedSettings(), settings_);
  EXPECT_EQ(fileText(settings_), settingsFileText(changedSettings()));
  for (const char* name : {"veltrad.ini.tmp", ".veltrad.ini.tmp"}) {
    EXPECT_EQ(fileText(folder_ / name / "mine"), "user's") << name;
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 3);
}

TEST_F(SettingsFileNotOurs, SavingOverAPipeOrDeviceChangesNothing) {
  ASSERT_EQ(::mkfifo(settings_.c_str(), 0600), 0);
  ::testing::internal::CaptureStderr();
  saveSettings(changedSettings(), settings_);
  const std::string told = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(fs::is_fifo(settings_));
  EXPECT_NE(told.find("not a regular file"), std::string::npos) << told;
}

// A file root left in the user's folder, readable by all but writable by root alone: the user
// may rename over it in their own folder, yet it is not theirs to replace.
TEST_F(SettingsFileNotOurs, AFileOnlyAnotherUserMayWriteIsLeftAlone) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "needs root, to make a file of another owner";
  }
  std::ofstream(settings_) << "root's";
  ASSERT_EQ(::chmod(settings_.c_str(), 0644), 0);
  ASSERT_EQ(::chown(folder_.c_str(), kNobody, kNobody), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
      ::_exit(2);
    }
    saveSettings(changedSettings(), settings_);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(fileText(settings_), "root's");
  struct stat info {};
  ASSERT_EQ(::stat(settings_.c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, 0u);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
}

}  // namespace
