/*
 * Checks the command line against two build syntaxes: kLinux turns on the Linux outputs, and
 * kWindows turns on the demo that plays inside the program. One test hands each argument to
 * parseCommandLine under both syntaxes and compares acceptance. Another searches the text from
 * usageText for the options each build should list. The last drives answerCommandLine with a full
 * argv and captured streams, then checks the exit code, stdout and stderr.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// kLinux leaves the demo off. The platformNotes text is what the help ends with, as the check on
// the Windows help shows.
const CommandLineSyntax kLinux{.linuxOutputs = true, .platformNotes = "Linux notes\n"};
// Windows plays the demo inside the program; on Linux the veltrad command plays it.
const CommandLineSyntax kWindows{
    .linuxOutputs = false, .demo = true, .platformNotes = "Windows notes\n"};

// Whether the parser of each build accepts `argument` when it is the only argument given.
struct ArgumentCase {
  const char* argument;
  bool onLinux;
  bool onWindows;
};

// Every build reads the common options; the Linux outputs exist on Linux alone, and a Windows
// user who types one hears that it is unknown instead of having it ignored.
TEST(CommandLine, EachBuildTakesOnlyItsOwnOptions) {
  const ArgumentCase cases[] = {
      {"--help", true, true},
      {"--version", true, true},
      {"--osc", true, true},
      {"--osc=127.0.0.1:9001", true, true},
      {"--gamepad", true, false},
      {"--input=uinput", true, false},
      {"--input=auto", true, false},
      {"--demo", false, true},
      {"--input=wayland", false, false},
      {"--no-such-option", false, false},
  };
  for (const ArgumentCase& each : cases) {
    // Unlike answerCommandLine below, parseCommandLine gets the options alone, with no program
    // name in front.
    const std::vector<const char*> args{each.argument};
    // The same error string is reused for both parses; only acceptance is checked, never the
    // message.
    std::string error;
    EXPECT_EQ(parseCommandLine(args, kLinux, error).has_value(), each.onLinux) << each.argument;
    EXPECT_EQ(parseCommandLine(args, kWindows, error).has_value(), each.onWindows) << each.argument;
  }
}

TEST(CommandLine, HelpListsOnlyTheOptionsThisBuildHas) {
  const std::string linuxHelp = usageText(kLinux);
  const std::string windowsHelp = usageText(kWindows);
  // "uinput" and "Wayland" are searched as words in the help, although the parser refuses
  // "--input=wayland" on both builds.
  for (const char* option : {"--gamepad", "--input=", "uinput", "Wayland"}) {
    EXPECT_NE(linuxHelp.find(option), std::string::npos) << option;
    EXPECT_EQ(windowsHelp.find(option), std::string::npos) << option;
  }
  EXPECT_NE(windowsHelp.find("--demo"), std::string::npos);
  EXPECT_EQ(linuxHelp.find("--demo"), std::string::npos);
  // The common options must appear in the help of both builds.
  for (const std::string& text : {linuxHelp, windowsHelp}) {
    EXPECT_NE(text.find("--osc"), std::string::npos);
    EXPECT_NE(text.find("--version"), std::string::npos);
  }
  EXPECT_TRUE(windowsHelp.ends_with("Windows notes\n"));
}

TEST(CommandLine, AnswersHelpAndVersionAndRefusesAnUnknownOption) {
  struct Case {
    const char* argument;
    int exitCode;
    const char* out;
    const char* err;
  };
  // "--gamepad" is a Linux-only option, so under kWindows it is unknown: exit code 2, nothing on
  // stdout, and a message naming it on stderr. stdout is matched only by its start, so whatever
  // follows "veltrad " in the version answer is free.
  const Case cases[] = {
      {"--help", 0, "usage: veltrad", ""},
      {"--version", 0, "veltrad ", ""},
      {"--gamepad", 2, "", "veltrad: unknown option --gamepad\nTry 'veltrad --help'.\n"},
  };
  for (const Case& each : cases) {
    // argc is 2 because the program name comes first.
    const char* argv[] = {"veltrad.exe", each.argument};
    std::ostringstream out;
    std::ostringstream err;
    // Filled in by answerCommandLine; its content is not checked here.
    CommandLine options;
    EXPECT_EQ(answerCommandLine(2, argv, kWindows, out, err, options), each.exitCode)
        << each.argument;
    EXPECT_TRUE(out.str().starts_with(each.out)) << out.str();
    EXPECT_EQ(err.str(), each.err);
  }
}

}  // namespace
