// End-to-end runs of the veltrad-replay binary on small recorded streams.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "file_text.h"

namespace {

// Holds the exit code (-1 when the process did not exit normally) and the full text of standard
// output and standard error.
struct ReplayRun {
  int exitCode;
  std::string out;
  std::string err;
};

class ReplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep concurrent runs and separate tests from sharing a
    // folder.
    folder = std::filesystem::temp_directory_path() /
             ("veltrad-replay-test-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder);
  }
  void TearDown() override { std::filesystem::remove_all(folder); }

  std::string path(const std::string& name) const { return (folder / name).string(); }

  void write(const std::string& name, const std::string& content) const {
    // Binary mode keeps CR LF and arbitrary bytes exactly as given.
    std::ofstream(path(name), std::ios::binary) << content;
  }

  std::string read(const std::string& name) const { return fileText(path(name)); }

  // Writes the stream to a file and runs the binary through the shell, with standard input taken
  // from that file and both outputs redirected to files that are read back afterwards. The
  // arguments are pasted in unquoted, so the shell splits them.
  ReplayRun replay(const std::string& arguments, const std::string& stream) const {
    write("stream", stream);
    const std::string command = std::string(VELTRAD_REPLAY) + " " + arguments + " < " +
                                path("stream") + " > " + path("out") + " 2> " + path("err");
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read("out"), read("err")};
  }

  std::filesystem::path folder;
};

std::string frame(const std::string& readings, int counter) {
  // For example, readings 0,0,0,0,0,0,0,0 with counter 1 give !0,0,0,0,0,0,0,0,1 followed by CR
  // LF.
  return "!" + readings + "," + std::to_string(counter) + "\r\n";
}

TEST_F(ReplayTest, PrintsOneTelemetryRecordPerLineEnd) {
  const ReplayRun run =
      replay("", frame("0,0,0,0,0,0,0,0", 1) + frame("0,0,0,0,0,0,50,0", 2) + "!1,2");
  EXPECT_EQ(run.exitCode, 0);
  // Device field 6 is sensor position 1, whose default maximum is 200.
  EXPECT_EQ(run.out,
            "0.000000,0.000000,0.000000,0.000000,0.000000,0.000000,0.000000,0.000000,0.040000,"
            "0.000000,0.000000,-0.000000,-45.000000,45.000000,-120.000000,120.000000,0.250000,"
            "0.080000\n"
            "0.000000,0.250000,0.000000,0.000000,0.000000,0.000000,0.000000,0.000000,0.040000,"
            "0.036765,-0.034722,-133.363419,-45.000000,45.000000,-120.000000,120.000000,0.250000,"
            "0.080000\n");
}

TEST_F(ReplayTest, CsvHasAHeaderAndOneLinePerPass) {
  // The frame's CR LF and the lone LF after it make two passes, hence two data lines after the
  // header.
  const ReplayRun run = replay("--csv", frame("10,20,30,40,50,60,70,80", 1) + "\n");
  ASSERT_EQ(run.exitCode, 0);
  std::istringstream lines(run.out);
  std::string header, first, second, extra;
  std::getline(lines, header);
  std::getline(lines, first);
  std::getline(lines, second);
  EXPECT_FALSE(std::getline(lines, extra));
  EXPECT_EQ(header.rfind("pass,frameCounter,walking,numStep,leftArmed,rightArmed,load0,", 0), 0u);
  EXPECT_NE(header.find(",loadMax7,leftAverage,"), std::string::npos);
  EXPECT_NE(header.find(",headingAngle,zeroOffset0,"), std::string::npos);
  // Counting commas measures the number of columns without parsing any values.
  const auto columns = [](const std::string& line) {
    return std::count(line.begin(), line.end(), ',');
  };
  // 41 commas mean 42 columns, the same in the header and in each data line.
  EXPECT_EQ(columns(header), 41);
  EXPECT_EQ(columns(first), 41);
  // Device field 7 feeds sensor position 0; the stream is not zeroed.
  EXPECT_EQ(first.rfind("1,1.000000,1,0,0,0,80.000000,70.000000,50.000000,60.000000,", 0), 0u)
      << first;
  EXPECT_EQ(second.rfind("2,1.000000,", 0), 0u) << "a line end alone is a pass too";
}

TEST_F(ReplayTest, KeysListTheInputEventsOfEachPass) {
  // These settings select the flag model with moveMode 0, the value the flag-model test below uses
  // for side_step_mode.
  write("desktop.ini", "[emulation]\r\nappMode=1\r\nmoveMode=0\r\n[movement]\r\nmodel=flag\r\n");
  // Weight onto the toes of both feet, then off again: the walking flag, straight ahead.
  const std::string stream = frame("0,0,0,0,0,0,0,0", 1) + frame("90,0,0,90,90,0,0,90", 2) +
                             frame("90,0,0,90,90,0,0,90", 3);
  const ReplayRun run = replay("--csv --keys --settings " + path("desktop.ini"), stream);
  ASSERT_EQ(run.exitCode, 0);
  std::istringstream lines(run.out);
  std::string line;
  std::vector<std::string> events;
  while (std::getline(lines, line)) {
    if (line.rfind("key ", 0) == 0 || line.rfind("mouse ", 0) == 0) {
      events.push_back(line);
    }
  }
  // The whole stream must yield exactly one press and its release, and no other input event.
  EXPECT_EQ(events, (std::vector<std::string>{"key 87 press", "key 87 release"}));
}

// Keeps only key and mouse event lines, each with its LF, so that whole event sequences can be
// compared as one string.
std::string inputEventsOf(const std::string& output) {
  std::istringstream lines(output);
  std::string line;
  std::string events;
  while (std::getline(lines, line)) {
    if (line.rfind("key ", 0) == 0 || line.rfind("mouse ", 0) == 0) {
      events += line + "\n";
    }
  }
  return events;
}

// Walks from the simulator at 25 and 100 frames a second (an empty platform, standing, walking
// ahead, left, right, backward, side-steps), with the events the keys sent for them when the
// flag decided walking on its own: the flag model still sends exactly those.
TEST_F(ReplayTest, TheFlagModelSendsTheKeysOfTheWalkingFlagExactly) {
  // Four runs in all: each recording under each movement mode, each compared with the expected
  // events stored beside it.
  for (const char* walk : {"walk_25hz", "walk_100hz"}) {
    for (const char* mode : {"turn_mode", "side_step_mode"}) {
      SCOPED_TRACE(std::string(walk) + " " + mode);
      // turn_mode is moveMode 1 and side_step_mode is moveMode 0.
      write("flag.ini", std::string("[emulation]\r\nmoveMode=") +
                            (std::string(mode) == "turn_mode" ? "1" : "0") +
                            "\r\n[movement]\r\nmodel=flag\r\n");
      const std::string data = std::string(VELTRAD_REPLAY_DATA) + "/" + walk;
      const ReplayRun run =
          replay("--keys --settings " + path("flag.ini"), fileText(data + ".stream"));
      ASSERT_EQ(run.exitCode, 0);
      EXPECT_EQ(inputEventsOf(run.out), fileText(data + "." + mode + ".keys"));
    }
  }
}

// The same walks decided by the steady model: W is held from the first step to the stop
// without a gap, and every key is up at the end.
TEST_F(ReplayTest, TheSteadyModelHoldsTheKeyForTheWholeWalk) {
  const std::string stream = fileText(std::string(VELTRAD_REPLAY_DATA) + "/walk_25hz.stream");
  write("side.ini", "[emulation]\r\nmoveMode=0\r\n");
  // Unlike the flag-model runs, --zero is passed here, and only the start of the event list is
  // compared.
  const ReplayRun run = replay("--keys --zero --settings " + path("side.ini"), stream);
  ASSERT_EQ(run.exitCode, 0);
  const std::string events = inputEventsOf(run.out);
  // Ten seconds of walking ahead, then to the left: one W press and its release, then A.
  EXPECT_EQ(events.rfind("key 87 press\nkey 87 release\nkey 65 press\n", 0), 0u) << events;
}

TEST_F(ReplayTest, IntentListsEachFrameWithItsFootEvents) {
  const std::string stream = fileText(std::string(VELTRAD_REPLAY_DATA) + "/walk_100hz.stream");
  // --rate 100 matches the recording's 100 frames a second, so consecutive records are 10 ms
  // apart.
  const ReplayRun run = replay("--intent --rate 100", stream);
  ASSERT_EQ(run.exitCode, 0);
  std::istringstream lines(run.out);
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ(line, "ms,moving,zone,forward,sideways,turn,feet");
  int frames = 0;
  int moving = 0;
  int lifts = 0;
  while (std::getline(lines, line)) {
    ++frames;
    // A record counts as moving when ,1, appears anywhere in it.
    moving += line.find(",1,") != std::string::npos;
    lifts += line.find("-off") != std::string::npos;
  }
  EXPECT_GE(frames, 2499);  // every frame the engine decided on
  EXPECT_GT(moving, 1000);
  EXPECT_GT(lifts, 20);
  EXPECT_EQ(run.out.rfind("0,0,", 0), std::string::npos);
  EXPECT_NE(run.out.find("\n10,0,"), std::string::npos) << "a frame each 10 ms";
}

TEST_F(ReplayTest, SavesTheStepTotalAndSettingsAtTheEnd) {
  // Only the step total and one threshold are given. The saved file must carry both, with the
  // threshold written to two decimals.
  write("in.ini", "[param]\r\nnumStep=41\r\nthresholdFL=-30\r\n");
  const ReplayRun run =
      replay("--settings " + path("in.ini") + " --save-settings " + path("out.ini"), "");
  EXPECT_EQ(run.exitCode, 0);
  // An empty stream produces no records.
  EXPECT_EQ(run.out, "");
  const std::string saved = read("out.ini");
  EXPECT_NE(saved.find("thresholdFL=-30.00\r\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("numStep=41\r\n"), std::string::npos) << saved;
}

TEST_F(ReplayTest, MissingSettingsFileMeansTheDefaults) {
  const ReplayRun run = replay("--settings " + path("absent.ini"), frame("0,0,0,0,0,0,0,0", 1));
  EXPECT_EQ(run.exitCode, 0);
  // 0.040000 is the default that appears as the ninth value of each record in the first test.
  EXPECT_NE(run.out.find(",0.040000,"), std::string::npos);
}

// The cases are an option missing its value, an unknown option, a stray word, a zero or
// non-numeric rate, and two output modes at once. Each must print a single usage line and exit
// with 2.
TEST_F(ReplayTest, BadArgumentsPrintUsageAndExitWithTwo) {
  for (const char* arguments : {"--bogus", "--settings", "extra", "--save-settings", "--rate 0",
                                "--rate fast", "--csv --intent"}) {
    const ReplayRun run = replay(arguments, "");
    EXPECT_EQ(run.exitCode, 2) << arguments;
    EXPECT_EQ(run.err.rfind("usage: veltrad-replay", 0), 0u) << arguments;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << arguments;
  }
}

TEST_F(ReplayTest, AnyByteStreamReplaysWithoutFailing) {
  std::string garbage;
  for (int i = 0; i < 200000; ++i) {
    // The top byte of i times a fixed multiplier gives the same 200000 pseudo-random bytes on
    // every run.
    garbage += static_cast<char>((i * 2654435761u) >> 24);
  }
  // Only a normal exit with 0 is checked, not the output.
  const ReplayRun run = replay("--csv --keys", garbage);
  EXPECT_EQ(run.exitCode, 0);
}

}  // namespace
