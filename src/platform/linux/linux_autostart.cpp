#include "platform/linux/linux_autostart.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

#include "common/report_line.h"

namespace {

namespace fs = std::filesystem;

constexpr char kTrayArgument[] = " --tray";
constexpr char kEntryName[] = "veltrad.desktop";

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// The installed desktop entry, where the desktop's menus find it: the XDG data folders, then the
// share folder beside this executable's bin folder. Empty when none is found.
std::string installedEntry() {
  std::string folders = environment("XDG_DATA_DIRS");
  if (folders.empty()) {
    folders = "/usr/local/share:/usr/share";
  }
  std::error_code error;
  const fs::path executable = fs::read_symlink("/proc/self/exe", error);
  if (!error) {
    folders += ':';
    folders += (executable.parent_path().parent_path() / "share").string();
  }
  std::istringstream list(folders);
  for (std::string folder; std::getline(list, folder, ':');) {
    std::ifstream file(fs::path(folder) / "applications" / kEntryName, std::ios::binary);
    if (file) {
      return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }
  }
  return "";
}

}  // namespace

AutostartLinux::AutostartLinux() {
  std::string config = environment("XDG_CONFIG_HOME");
  if (config.empty()) {
    config = environment("HOME") + "/.config";
  }
  path_ = config + "/autostart/" + kEntryName;
}

bool AutostartLinux::isOn() const {
  std::error_code error;
  return fs::exists(path_, error);
}

void AutostartLinux::set(bool on) {
  std::error_code error;
  if (!on) {
    if (!fs::remove(path_, error) && error) {
      reportLine("linux", "cannot remove " + path_ + ": " + error.message());
    }
    return;
  }
  fs::create_directories(fs::path(path_).parent_path(), error);
  const fs::path executable = fs::read_symlink("/proc/self/exe", error);
  std::ofstream file(path_, std::ios::binary | std::ios::trunc);
  file << entryText(installedEntry(), executable.string());
  file.close();
  if (!file) {
    reportLine("linux", "cannot write " + path_);
    fs::remove(path_, error);
  }
}

// The installed entry's main Exec line gains --tray; its other actions (the demo) are no part
// of a start with the session, so they go.
std::string AutostartLinux::entryText(const std::string& installed, const std::string& executable) {
  if (installed.empty()) {
    return "[Desktop Entry]\nType=Application\nName=Veltrad\nExec=\"" + executable + "\"" +
           kTrayArgument + "\nIcon=veltrad\nTerminal=false\n";
  }
  std::istringstream lines(installed);
  std::string text;
  bool inMainGroup = false;
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with('[')) {
      inMainGroup = line == "[Desktop Entry]";
      if (!inMainGroup) {
        break;
      }
    } else if (line.starts_with("Actions=")) {
      continue;
    } else if (inMainGroup && line.starts_with("Exec=")) {
      line += kTrayArgument;
    }
    text += line + '\n';
  }
  while (text.ends_with("\n\n")) {
    text.pop_back();
  }
  return text;
}
