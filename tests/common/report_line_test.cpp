#include "common/report_line.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <string_view>

#include "file_text.h"

namespace {

class ReportLogTest : public testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override {
    keepReportLog("");
    std::filesystem::remove_all(folder_);
  }

  const std::filesystem::path folder_ =
      std::filesystem::temp_directory_path() /
      ("veltrad-report-log-" + std::to_string(testing::UnitTest::GetInstance()->random_seed()));
  const std::string log_ = (folder_ / "veltrad.log").string();
};

TEST_F(ReportLogTest, LinesGoToTheLogOnlyOnceItIsKept) {
  reportLine("test", "before the log");
  keepReportLog(log_);
  reportLine("win32", "cannot open COM3: in use by another program");
  const std::string text = fileText(log_);
  EXPECT_EQ(text.find("before the log"), std::string::npos);
  // "YYYY-MM-DD HH:MM:SS " then the line.
  ASSERT_EQ(text.size(),
            20 + std::string("win32: cannot open COM3: in use by another program\n").size());
  EXPECT_TRUE(text.ends_with(" win32: cannot open COM3: in use by another program\n")) << text;
  EXPECT_EQ(text[4], '-');
  EXPECT_EQ(text[13], ':');
}

// A program that runs for months with a flapping port must not fill the disk: the log moves
// aside before a line would take it past its limit, and only one old file is kept.
TEST_F(ReportLogTest, StaysWithinItsLimitKeepingOneOldFile) {
  constexpr std::uintmax_t kLimit = 1000;
  keepReportLog(log_, kLimit);
  const std::string line(80, 'x');
  for (int i = 0; i < 100; ++i) {
    reportLine("test", line + std::to_string(i));
    ASSERT_LE(std::filesystem::file_size(log_), kLimit) << i;
  }
  const std::string newest = fileText(log_);
  const std::string old = fileText(log_ + ".old");
  EXPECT_TRUE(newest.ends_with(line + "99\n"));
  EXPECT_FALSE(old.empty());
  EXPECT_LE(old.size(), kLimit);
  // Nothing lost between the two: the old file ends with the line before the newest file's first.
  // "YYYY-MM-DD HH:MM:SS test: " stands before each line's own text.
  const std::size_t textStart = 20 + std::string_view("test: ").size();
  const std::string firstNew = newest.substr(textStart, newest.find('\n') - textStart);
  const int firstNumber = std::stoi(firstNew.substr(line.size()));
  EXPECT_TRUE(old.ends_with(line + std::to_string(firstNumber - 1) + "\n"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_),
                          std::filesystem::directory_iterator()),
            2);
}

}  // namespace
