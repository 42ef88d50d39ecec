/*
 * Loads the profile files of a folder, decides which profile a focused window calls for, and
 * builds the file text and file name of a new profile. loadProfiles lists the .ini files, sorts
 * them by file name, reads each one and hands its text to parseProfile, which takes the [match]
 * rules and keeps the whole text both as settings and as the last known file text. findProfile
 * walks that sorted list, so of two matching profiles the one with the smaller name wins.
 * profileFileText writes the [match] part that parseProfile reads back.
 */
#include "profiles/profile_file.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "common/ascii_text.h"
#include "common/utf8_path.h"
#include "settings/settings_file.h"

namespace {

// Only 'A' to 'Z' are shifted, and every other byte, UTF-8 ones included, stays as it is, so
// comparisons ignore case for ASCII letters only.
char lowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool containsIgnoringAsciiCase(std::string_view text, std::string_view part) {
  // An empty `part` is found at the start, so it counts as contained.
  return std::search(text.begin(), text.end(), part.begin(), part.end(),
                     [](char a, char b) { return lowerAscii(a) == lowerAscii(b); }) != text.end();
}

// The file name without its folder: a rule written as a path still matches the program.
std::string_view fileName(std::string_view path) {
  // Both separators are looked for, so "C:\\Games\\app.exe" and "/usr/bin/app.exe" both give
  // "app.exe".
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool hasIniExtension(const std::filesystem::path& file) {
  return equalIgnoringAsciiCase(utf8FromPath(file.extension()), ".ini");
}

}  // namespace

bool ProfileMatch::matches(const FocusedWindow& window) const {
  // A match with no rule at all matches no window, rather than every window.
  if (!usable()) {
    return false;
  }
  // Only the rule is cut to its file name: a rule "/usr/bin/Foo" matches window.exe "foo".
  if (!exe.empty() && !equalIgnoringAsciiCase(fileName(exe), window.exe)) {
    return false;
  }
  // The class rule holds when it equals either the window's class or its instance.
  if (!windowClass.empty() && !equalIgnoringAsciiCase(windowClass, window.windowClass) &&
      !equalIgnoringAsciiCase(windowClass, window.instance)) {
    return false;
  }
  return title.empty() || containsIgnoringAsciiCase(window.title, title);
}

std::optional<Profile> parseProfile(std::string name, std::string path, std::string_view text) {
  // settingsText starts as the whole file, [match] included, and fileText keeps the same text to
  // tell later edits made outside.
  Profile profile{std::move(name), std::move(path), {}, std::string(text), std::string(text)};
  profile.match.exe = iniValue(text, "match", "exe").value_or("");
  profile.match.windowClass = iniValue(text, "match", "class").value_or("");
  profile.match.title = iniValue(text, "match", "title").value_or("");
  if (!profile.match.usable()) {
    return std::nullopt;
  }
  return profile;
}

std::string profileFileText(const ProfileMatch& match, std::string_view settingsText) {
  std::string text = "[match]\r\n";
  if (!match.exe.empty()) {
    text += iniLine("exe", match.exe);
  }
  if (!match.windowClass.empty()) {
    text += iniLine("class", match.windowClass);
  }
  if (!match.title.empty()) {
    text += iniLine("title", match.title);
  }
  return text.append(settingsText);
}

std::vector<Profile> loadProfiles(const std::string& folder, const ReportLines& report) {
  namespace fs = std::filesystem;
  std::vector<fs::path> files;
  std::error_code error;
  // A folder that is missing sets `error` at once, so no file is listed; an error later ends the
  // listing, and the files found before it are still loaded.
  for (fs::directory_iterator entry(pathFromUtf8(folder), error), end; !error && entry != end;
       entry.increment(error)) {
    if (hasIniExtension(entry->path())) {
      files.push_back(entry->path());
    }
  }
  // This order decides which profile findProfile prefers when several match.
  std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) {
    return utf8FromPath(a.filename()) < utf8FromPath(b.filename());
  });
  std::vector<Profile> profiles;
  for (const fs::path& file : files) {
    const std::string path = utf8FromPath(file);
    std::string whyNot;
    const std::optional<std::string> text = readSettingsFileText(path, whyNot);
    if (!text) {
      report("profiles", "skipping " + path + ": " + whyNot);
      continue;
    }
    // The profile's name is the file's stem: "Foo.ini" gives "Foo".
    std::optional<Profile> profile = parseProfile(utf8FromPath(file.stem()), path, *text);
    if (!profile) {
      report("profiles", "skipping " + path + ": no [match] with exe=, class= or title=");
      continue;
    }
    profiles.push_back(std::move(*profile));
  }
  return profiles;
}

std::optional<std::size_t> findProfile(const std::vector<Profile>& profiles,
                                       const FocusedWindow& window, const ReportLines& report) {
  std::optional<std::size_t> found;
  // The scan goes on after the first match only to report one later match, then breaks, so at most
  // one line is reported per call.
  for (std::size_t index = 0; index < profiles.size(); ++index) {
    if (!profiles[index].match.matches(window)) {
      continue;
    }
    if (!found) {
      found = index;
      continue;
    }
    report("profiles", profiles[index].name + " matches " + window.exe + " too; using " +
                           profiles[*found].name);
    break;
  }
  return found;
}

std::string newProfileName(const FocusedWindow& window, const std::string& folder) {
  namespace fs = std::filesystem;
  std::string stem = window.exe.empty() ? window.windowClass : window.exe;
  // A dot at index 0 is kept, so "app.exe" becomes "app" while ".hidden" stays whole.
  if (const std::size_t dot = stem.rfind('.'); dot != std::string::npos && dot > 0) {
    stem.resize(dot);
  }
  std::string name;
  for (const char c : stem) {
    // The test is made per byte, so a multibyte UTF-8 character becomes several '_'.
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '_' || c == '.';
    name += plain ? c : '_';
  }
  // "" becomes "profile", and ".x" becomes "profile.x".
  if (name.empty() || name.front() == '.') {
    name.insert(0, "profile");
  }
  std::string candidate = name;
  std::error_code error;
  // When "app.ini" exists, "app-2" is tried, then "app-3"; an error from exists ends the loop with
  // the candidate tried last.
  for (int number = 2; fs::exists(pathFromUtf8(folder + "/" + candidate + ".ini"), error);
       ++number) {
    candidate = name + "-" + std::to_string(number);
  }
  return candidate;
}
