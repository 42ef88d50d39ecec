#pragma once

#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/output_options.h"

// What the program's command line asks for.
struct CommandLine {
  bool help = false;
  bool version = false;
  bool tray = false;  // start in the tray with no window, as a start with the session does
  bool demo = false;  // a simulated walker when no device answers on the port
  OutputOptions outputs;
};

// What one build's command line offers: every build reads --help, --version and --osc; the
// Linux outputs add --gamepad and --input; a build that plays the demo inside the program (on
// Linux the veltrad command plays it) adds --demo.
struct CommandLineSyntax {
  bool linuxOutputs = false;
  bool demo = false;
  // Where this build keeps its settings and finds its port, for the end of the --help text.
  std::string_view platformNotes;
};

// Reads the arguments after the program name. On an unknown or malformed argument (another
// build's option included) returns nothing and says why in `error`.
std::optional<CommandLine> parseCommandLine(std::span<const char* const> args,
                                            const CommandLineSyntax& syntax, std::string& error);

// The --help text: the options this build has, then its notes.
std::string usageText(const CommandLineSyntax& syntax);

// The --version text, e.g. "veltrad 0.1.0".
std::string versionText();

// Answers the command line before anything starts, so that --help needs no display: prints the
// help or version text to `out`, or a bad argument to `err`. Returns the exit code when the
// program ends here (0, or 2 for a bad argument); otherwise stores what was asked in `options`
// and returns nothing.
std::optional<int> answerCommandLine(int argc, const char* const* argv,
                                     const CommandLineSyntax& syntax, std::ostream& out,
                                     std::ostream& err, CommandLine& options);
