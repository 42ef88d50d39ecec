#include "app/command_line.h"

#include <ostream>

namespace {

constexpr int kUsageExit = 2;

}  // namespace

std::optional<CommandLine> parseCommandLine(std::span<const char* const> args,
                                            const CommandLineSyntax& syntax, std::string& error) {
  CommandLine options;
  for (const std::string_view arg : args) {
    if (arg == "--help" || arg == "-h") {
      options.help = true;
    } else if (arg == "--version") {
      options.version = true;
    } else if (arg == "--osc" || arg.starts_with("--osc=")) {
      continue;  // read below
    } else if (arg == "--tray") {
      options.tray = true;
    } else if (syntax.demo && arg == "--demo") {
      options.demo = true;
    } else if (syntax.linuxOutputs && arg == "--gamepad") {
      options.outputs.gamepad = true;
    } else if (syntax.linuxOutputs && arg.starts_with("--input=")) {
      options.outputs.input = parseInputBackend(arg.substr(arg.find('=') + 1));
      if (!options.outputs.input) {
        error = "--input takes auto, x11 or uinput, not " + std::string(arg.substr(8));
        return std::nullopt;
      }
    } else {
      error = "unknown option " + std::string(arg);
      return std::nullopt;
    }
  }
  options.outputs.osc = parseOscOption(args);
  return options;
}

std::string usageText(const CommandLineSyntax& syntax) {
  std::string text = "usage: veltrad [--help] [--version] [--tray] [--osc[=HOST[:PORT]]]";
  text += syntax.demo ? " [--demo]" : "";
  text += syntax.linuxOutputs ? " [--gamepad]\n               [--input=auto|x11|uinput]\n" : "\n";
  text +=
      "The desktop companion of the walking platform: reads the platform on its serial port,\n"
      "sends the walking state as a UDP record to 127.0.0.1:12345 on every pass and, in\n"
      "desktop mode, presses W/A/S/D and turns the mouse for games (VR mode sends the record\n"
      "alone; the panel's mode button switches). The window hides to the tray; quit from the\n"
      "tray menu (終了).\n"
      "\n"
      "  --help       this text\n"
      "  --version    the version\n"
      "  --tray       start in the tray, with no window (as the tray menu's ログイン時に起動\n"
      "               starts it with the session)\n"
      "  --osc[=HOST[:PORT]]\n"
      "               for this run, send walking to VR apps as OSC (default: the settings\n"
      "               file's [osc] host and port, 127.0.0.1:9000)\n";
  if (syntax.demo) {
    text +=
        "  --demo       with no device on the port, a simulated walker instead, in the folder\n"
        "               demo beside the settings file, with settings of its own in VR mode\n";
  }
  if (syntax.linuxOutputs) {
    text +=
        "  --gamepad    for this run, walk games through a virtual gamepad, \"Veltrad walking\n"
        "               pad\" (the settings file's [gamepad] enabled=1 keeps it on)\n"
        "  --input=auto|x11|uinput\n"
        "               for this run, how desktop mode's keys and mouse reach programs: through\n"
        "               X11, or a virtual keyboard and pointer (uinput) that also reaches Wayland\n"
        "               programs; auto (the default, or the settings file's [input] backend)\n"
        "               takes uinput on a Wayland session that may use /dev/uinput\n";
  }
  text += '\n';
  text += syntax.platformNotes;
  return text;
}

std::string versionText() {
  return "veltrad " VELTRAD_VERSION "\n";
}

std::optional<int> answerCommandLine(int argc, const char* const* argv,
                                     const CommandLineSyntax& syntax, std::ostream& out,
                                     std::ostream& err, CommandLine& options) {
  std::string error;
  const auto parsed = parseCommandLine(
      std::span<const char* const>(argv + 1, static_cast<std::size_t>(argc > 0 ? argc - 1 : 0)),
      syntax, error);
  if (!parsed) {
    err << "veltrad: " << error << "\nTry 'veltrad --help'.\n";
    return kUsageExit;
  }
  if (parsed->help) {
    out << usageText(syntax);
    return 0;
  }
  if (parsed->version) {
    out << versionText();
    return 0;
  }
  options = *parsed;
  return std::nullopt;
}
