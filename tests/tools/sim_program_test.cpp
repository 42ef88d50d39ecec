// veltrad-sim as a program: its standard output, its arguments, and its
// pseudo-terminal with the comN link.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine_harness.h"
#include "file_text.h"

namespace {

namespace fs = std::filesystem;

// Holds the simulator's whole standard output and its exit code, which stays -1 unless it exits
// normally.
struct SimRun {
  std::string output;
  int exitCode = -1;
};

// Runs the simulator through the shell with no terminal on standard input, its standard error
// going to `standardError` (a shell redirection's target).
SimRun runSimWithErrorsTo(const std::string& arguments, const std::string& standardError) {
  // Standard input from /dev/null keeps a terminal off it. standardError follows 2>, so passing &1
  // merges the errors into the captured output.
  const std::string command =
      std::string(VELTRAD_SIM_PATH) + " " + arguments + " </dev/null 2>" + standardError;
  SimRun run;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    return run;
  }
  char buffer[65536];
  // Reads in blocks until end of stream; pclose then waits for the process and returns its status.
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
    run.output.append(buffer, n);
  }
  const int status = pclose(pipe);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

SimRun runSim(const std::string& arguments, bool withStandardError = false) {
  // Errors go to the captured output only when asked for, and to /dev/null otherwise.
  return runSimWithErrorsTo(arguments, withStandardError ? "&1" : "/dev/null");
}

// Splits at each LF and keeps any CR. A text that does not end in LF fails the check, and its last
// part is dropped.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  EXPECT_EQ(start, text.size()) << "output ends inside a line";
  return lines;
}

// Whether `line` is "!", eight readings with one decimal and a comma each,
// the counter as an integer, and CR (the LF was split off).
bool isFrameLine(std::string_view line) {
  // Consumes the leading digits of line and is true if there was at least one.
  auto digits = [&line] {
    std::size_t count = 0;
    while (count < line.size() && line[count] >= '0' && line[count] <= '9') {
      ++count;
    }
    line.remove_prefix(count);
    return count > 0;
  };
  // Consumes expected when it is the next character.
  auto take = [&line](char expected) {
    const bool found = !line.empty() && line.front() == expected;
    if (found) {
      line.remove_prefix(1);
    }
    return found;
  };
  if (!take('!')) {
    return false;
  }
  for (int reading = 0; reading < 8; ++reading) {
    // A minus sign is optional.
    take('-');
    if (!digits() || !take('.') || !digits() || !take(',')) {
      return false;
    }
  }
  // After the eight readings, the counter has no decimals and must be followed by CR and nothing
  // else.
  return digits() && take('\r') && line.empty();
}

TEST(SimProgram, StandardOutputCarriesWellFormedFramesWithAWrappingCounter) {
  // This line lacks a counter. After 8.0 comes CR where a comma is needed, so it fails.
  ASSERT_FALSE(isFrameLine("!1.0,2.0,3.0,4.0,5.0,6.0,7.0,8.0\r"));  // the checker checks
  const SimRun run = runSim("--stdout --no-realtime --duration 60 --counter-modulus 1000");
  ASSERT_EQ(run.exitCode, 0);
  const auto lines = linesOf(run.output);
  ASSERT_EQ(lines.size(), 60u * 25u);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    ASSERT_TRUE(isFrameLine(lines[i])) << "line " << i << ": " << lines[i];
    const std::string counter = lines[i].substr(lines[i].rfind(',') + 1);
    ASSERT_EQ(std::stoul(counter), i % 1000) << "line " << i;
  }
}

TEST(SimProgram, PipedWalkingScenarioWalksAndCountsItsCadence) {
  constexpr double kSeconds = 33.0;
  const SimRun run = runSim("--stdout --no-realtime --scenario walk --duration 33 --seed 3");
  ASSERT_EQ(run.exitCode, 0);

  // The program zeroes the cells shortly after connecting, while the
  // platform is still empty (the first two seconds).
  Engine engine;
  int frames = 0;
  int walkingFrames = 0;
  for (const std::string& line : linesOf(run.output)) {
    engine.feed(line + "\n");
    // The 25th frame is one second in, still inside the empty first two seconds.
    if (++frames == 25) {
      engine.link.captureZero();
    }
    walkingFrames += engine.state.walking;
  }
  // Two seconds empty and one stepping on, then 1.8 steps a second.
  const double expectedSteps = (kSeconds - 3.0) * 1.8;
  EXPECT_NEAR(engine.state.numStep, expectedSteps, expectedSteps * 0.1);
  EXPECT_GT(walkingFrames, 0.8 * (kSeconds - 3.0) * 25.0);
}

// The frames depend only on the seed: the same seed reproduces them byte for byte, and another
// seed changes them.
TEST(SimProgram, SameSeedSameFramesOtherSeedOtherFrames) {
  const std::string common = "--stdout --no-realtime --scenario stand --duration 4 ";
  const SimRun first = runSim(common + "--seed 11");
  const SimRun again = runSim(common + "--seed 11");
  const SimRun other = runSim(common + "--seed 12");
  EXPECT_FALSE(first.output.empty());
  EXPECT_EQ(first.output, again.output);
  EXPECT_NE(first.output, other.output);
}

TEST(SimProgram, ScriptFileDrivesTheGaits) {
  const fs::path script =
      fs::temp_directory_path() / ("veltrad-sim-script-" + std::to_string(getpid()));
  std::ofstream(script) << "2 empty\n12 walk\n";
  const SimRun walking =
      runSim("--stdout --no-realtime --duration 14 --scenario " + script.string());
  // The same file is rewritten for the second run, so the two runs differ only in the gait of the
  // last 12 seconds.
  std::ofstream(script) << "2 empty\n12 stand\n";
  const SimRun standing =
      runSim("--stdout --no-realtime --duration 14 --scenario " + script.string());
  fs::remove(script);

  int steps[2] = {};
  const SimRun* runs[2] = {&walking, &standing};
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(runs[i]->exitCode, 0);
    Engine engine;
    int frames = 0;
    for (const std::string& line : linesOf(runs[i]->output)) {
      engine.feed(line + "\n");
      // Each run gets a fresh engine, zeroed at the 25th frame.
      if (++frames == 25) {
        engine.link.captureZero();
      }
    }
    steps[i] = engine.state.numStep;
  }
  // Twelve seconds of walking must count more than 15 steps, and standing must count none.
  EXPECT_GT(steps[0], 15);
  EXPECT_EQ(steps[1], 0);
}

// A recording cut off by a full disk, with its line ends converted to CR LF, and a block stamped
// days ahead: what is whole plays, and each oddity is told in one line.
TEST(SimProgram, PlaysACutRecordingUpToItsLastWholeBlockAndTellsWhatItMet) {
  const fs::path folder =
      fs::temp_directory_path() / ("veltrad-sim-play-" + std::to_string(getpid()));
  fs::create_directories(folder);
  // The payloads are 19, 21 and 20 bytes long, matching the byte counts stamped in the block
  // headers below.
  const std::string frames[] = {"!1,2,3,4,5,6,7,8,0\r", "\n!1,2,3,4,5,6,7,8,1\r\n",
                                "!1,2,3,4,5,6,7,8,2\r\n"};
  // The file is a header line, then for each block a time in microseconds and a byte count before
  // the payload, with extra CR and LF bytes between the blocks.
  std::string file = "veltrad-recording 1\r\n0 19\r\n" + frames[0] + "\n" +  //
                     "40000 21\r\n\r" + frames[1] + "\r\n" +                 //
                     "1002240000000 20\r\n" + frames[2] + "\r\n";
  // cutAt is where the fourth block starts; its payload ends in the middle of a frame.
  const std::size_t cutAt = file.size();
  file += "1002240040000 20\r\n!1,2,3,4,";
  std::ofstream(folder / "cut.rec", std::ios::binary) << file;

  const SimRun run =
      runSimWithErrorsTo("--play " + (folder / "cut.rec").string() + " --stdout --no-realtime",
                         (folder / "errors.txt").string());
  const std::string errors = fileText(folder / "errors.txt");
  fs::remove_all(folder);
  EXPECT_EQ(run.exitCode, 0);
  // Only the three whole payloads reach the output, byte for byte.
  EXPECT_EQ(run.output, frames[0] + frames[1] + frames[2]);
  const std::string cut = "cut.rec: block 4 (from byte " + std::to_string(cutAt) + " of " +
                          std::to_string(file.size()) +
                          ") is damaged or cut off; playing the 3 whole blocks before it\n";
  EXPECT_NE(errors.find(cut), std::string::npos) << errors;
  // The third block comes 1,002,240,000,000 − 40,000 µs after the second. This is printed as
  // 1002239 s, and the block is played 10 s later.
  EXPECT_NE(errors.find("veltrad-sim: block 3 is stamped 1002239 s after the one before; played "
                        "10 s after it\n"),
            std::string::npos)
      << errors;
}

// Whether `line` is "<seconds with 4 decimals> start|end <activity>" or "... off|down left|right".
bool isTruthLine(const std::string& line) {
  // The field widths 7 and 15 keep sscanf inside the buffers, and %n records how much was
  // consumed, so trailing text fails the length check. The point must sit five characters before
  // the first space, which means four decimals: in 2.0000 end the point is at 1 and the space at
  // 6.
  char kind[8] = {};
  char argument[16] = {};
  double seconds = 0.0;
  int length = 0;
  if (std::sscanf(line.c_str(), "%lf %7s %15s%n", &seconds, kind, argument, &length) != 3 ||
      static_cast<std::size_t>(length) != line.size() || line.find('.') + 5 != line.find(' ')) {
    return false;
  }
  const std::string_view k = kind;
  const std::string_view a = argument;
  // Foot events name a side. Any other line must start or end step-on or a known gait.
  if (k == "off" || k == "down") {
    return a == "left" || a == "right";
  }
  return (k == "start" || k == "end") && (a == "step-on" || gaitFromName(a));
}

TEST(SimProgram, TruthFileTellsWhatTheWalkerDidOnTheFramesClock) {
  const fs::path truth =
      fs::temp_directory_path() / ("veltrad-sim-truth-" + std::to_string(getpid()));
  const SimRun run = runSim(
      "--stdout --no-realtime --scenario walk --duration 12 --rate 50 "
      "--weight 95 --truth " +
      truth.string());
  ASSERT_EQ(run.exitCode, 0);
  // 12 s at 50 frames a second is 600 lines.
  EXPECT_EQ(linesOf(run.output).size(), 12u * 50u);
  std::ifstream file(truth);
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) {
    EXPECT_TRUE(isTruthLine(line)) << line;
    lines.push_back(line);
  }
  fs::remove(truth);
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], "0.0000 start empty");
  // The scenario's two empty seconds, then the walker steps on.
  EXPECT_EQ(lines[1], "2.0000 end empty");
  EXPECT_EQ(lines[2], "2.0000 start step-on");
  int lifts = 0;
  for (const std::string& line : lines) {
    lifts += line.find(" off ") != std::string::npos;
    EXPECT_LT(std::stod(line), 12.0) << "no event after the last frame";
  }
  // 8 × 1.8 × 0.9 = 12.96, so at least 13 lifts are needed.
  EXPECT_GT(lifts, 8 * 1.8 * 0.9);
  // The opening empty segment appears exactly once.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), lines[0]), 1);
  EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                         [](const std::string& line) { return line.ends_with(" start walk"); }),
            lines.end());
}

TEST(SimProgram, BadArgumentsPrintUsageAndExitWithTwo) {
  for (const char* arguments :
       {"--bogus", "--rate 0", "--port", "--scenario no-such-gait-or-file", "--no-realtime",
        "--counter-modulus 1", "--weight 5", "--play x.rec --truth t.txt"}) {
    SCOPED_TRACE(arguments);
    // Errors are merged into the captured output so the usage text can be found there.
    const SimRun run = runSim(arguments, true);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.output.find("usage: veltrad-sim"), std::string::npos) << run.output;
  }
  // The help text reaches standard output, and the program exits with 0.
  const SimRun help = runSim("--help");
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.output.find("--scenario"), std::string::npos);
}

// The simulator on its pseudo-terminal, started in a folder of its own.
class SimOnPty : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder is named by process id only; TearDown removes it after each test.
    folder_ = fs::temp_directory_path() / ("veltrad-sim-pty-" + std::to_string(getpid()));
    fs::create_directories(folder_);
  }

  void TearDown() override {
    stop();
    fs::remove_all(folder_);
  }

  // The child runs inside the folder, so the comN link the tests look for appears there. Standard
  // input and error go to /dev/null, standard output is inherited, and an exit code of 127 means
  // chdir or exec failed.
  void start(const std::vector<std::string>& arguments) {
    pid_ = fork();
    if (pid_ == 0) {
      if (chdir(folder_.c_str()) != 0) {
        _exit(127);
      }
      const int devNull = open("/dev/null", O_RDWR);
      dup2(devNull, STDIN_FILENO);
      dup2(devNull, STDERR_FILENO);
      std::vector<char*> argv;
      argv.push_back(const_cast<char*>(VELTRAD_SIM_PATH));
      for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
      }
      argv.push_back(nullptr);
      execv(VELTRAD_SIM_PATH, argv.data());
      _exit(127);
    }
  }

  // Sends SIGTERM and returns the exit code.
  int stop() {
    // There is nothing to stop once pid_ has been cleared. A process ended by a signal gives -1.
    if (pid_ <= 0) {
      return -1;
    }
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Waits (with a generous deadline) until `name` in the folder is a link to
  // something that exists.
  bool waitForLink(const std::string& name) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      std::error_code error;
      // exists follows the link, so a link to a missing terminal does not count.
      if (fs::is_symlink(folder_ / name, error) && fs::exists(folder_ / name, error)) {
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

  // Opens the link as the program does and reads until `count` lines ended (or 10 s passed).
  std::string readLines(const std::string& name, std::size_t count) {
    // O_NOCTTY keeps the pseudo-terminal from becoming the test's controlling terminal.
    const int port = open((folder_ / name).c_str(), O_RDONLY | O_NOCTTY);
    EXPECT_GE(port, 0);
    std::string received;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (port >= 0 &&
           static_cast<std::size_t>(std::count(received.begin(), received.end(), '\n')) < count &&
           std::chrono::steady_clock::now() < deadline) {
      char buffer[256];
      const ssize_t n = read(port, buffer, sizeof buffer);
      if (n > 0) {
        received.append(buffer, static_cast<std::size_t>(n));
      }
    }
    if (port >= 0) {
      close(port);
    }
    // Drops a trailing partial line. With no LF at all, rfind gives npos, and npos + 1 wraps to 0,
    // which gives an empty string.
    return received.substr(0, received.rfind('\n') + 1);
  }

  fs::path folder_;
  pid_t pid_ = -1;
};

TEST_F(SimOnPty, StreamsFramesThroughTheLinkAndRemovesItOnTermination) {
  // A link left behind by an earlier run is replaced.
  fs::create_symlink("/dev/pts/no-such-terminal", folder_ / "com7");
  // The stale link points to a terminal that does not exist, so waitForLink succeeds only after
  // the program has replaced it.
  start({"--port", "7", "--rate", "200", "--scenario", "walk"});
  ASSERT_TRUE(waitForLink("com7"));
  ASSERT_NE(fs::read_symlink(folder_ / "com7"), "/dev/pts/no-such-terminal");

  // Raw mode: CR LF arrive untouched.
  const auto lines = linesOf(readLines("com7", 6));
  ASSERT_GE(lines.size(), 6u);
  for (const std::string& line : lines) {
    EXPECT_TRUE(isFrameLine(line)) << line;
  }

  // SIGTERM ends the program with 0, and the link must be gone afterwards.
  EXPECT_EQ(stop(), 0);
  EXPECT_FALSE(fs::is_symlink(folder_ / "com7"));
}

// However late the program opens the port, it meets the scenario's first frame: the empty
// platform it zeroes the cells on.
TEST_F(SimOnPty, StartsTheScenarioWhenThePortIsOpened) {
  start({"--port", "6", "--rate", "200", "--scenario", "walk"});
  ASSERT_TRUE(waitForLink("com6"));
  // Longer than the two empty seconds the scenario begins with.
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  const auto lines = linesOf(readLines("com6", 1));
  ASSERT_FALSE(lines.empty());
  // Counter 0 marks the scenario's first frame, even though the port is opened 2.5 s after the
  // link appeared.
  EXPECT_TRUE(lines[0].ends_with(",0\r")) << lines[0];
}

TEST_F(SimOnPty, WritesTheTruthOfWhatItSentBeforeItEnds) {
  // truth.txt is a relative path, so it is written into the folder.
  start({"--port", "5", "--rate", "200", "--scenario", "walk", "--truth", "truth.txt"});
  ASSERT_TRUE(waitForLink("com5"));
  // Past the empty start and the stepping on: 5 s of frames.
  EXPECT_GE(linesOf(readLines("com5", 1000)).size(), 1000u);
  // The truth file is read after the stop, so it must be complete by then.
  EXPECT_EQ(stop(), 0);
  std::ifstream file(folder_ / "truth.txt");
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) {
    lines.push_back(line);
  }
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "0.0000 start empty");
  EXPECT_NE(std::find(lines.begin(), lines.end(), "2.0000 start step-on"), lines.end());
}

TEST_F(SimOnPty, RefusesToReplaceAFileThatIsNotALink) {
  std::ofstream(folder_ / "com8") << "keep me";
  // A regular file named com8 stands where the link would go.
  start({"--port", "8"});
  int status = 0;
  // The program exits on its own, so the test waits here and clears pid_ so that TearDown sends no
  // signal.
  waitpid(pid_, &status, 0);
  pid_ = -1;
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  std::ifstream kept(folder_ / "com8");
  std::string text;
  std::getline(kept, text);
  EXPECT_EQ(text, "keep me");
}

}  // namespace
