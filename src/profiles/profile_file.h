#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/report_line.h"
#include "platform/focus_watch.h"

// Which windows a profile is for: every rule given must hold; an empty one is not given.
struct ProfileMatch {
  std::string exe;          // the executable's file name, compared without ASCII case
  std::string windowClass;  // the X11 window class or instance name, compared without ASCII case
  std::string title;        // a part of the window title, compared without ASCII case

  bool usable() const { return !exe.empty() || !windowClass.empty() || !title.empty(); }
  bool matches(const FocusedWindow& window) const;
};

// A profile file profiles/NAME.ini: its [match] section and the settings it lays over the main
// ones.
struct Profile {
  std::string name;  // the file name without ".ini"
  std::string path;  // UTF-8
  ProfileMatch match;
  // The settings it lays over the main ones, as file text for applyProfileSettingsText (which
  // reads only the settings sections).
  std::string settingsText;
  // The file as this program last read or wrote it, to tell an edit made outside.
  std::string fileText;
};

// The folder of the profiles, inside the folder of the main settings file.
inline constexpr const char* kProfilesFolder = "./profiles";

// Reads a profile from its file text; nothing when it has no usable [match].
std::optional<Profile> parseProfile(std::string name, std::string path, std::string_view text);

// The file text of a profile: [match] first, then `settingsText` as profileSettingsText makes it.
std::string profileFileText(const ProfileMatch& match, std::string_view settingsText);

// Every profile in `folder`, in name order (byte order of the UTF-8 names). A file that cannot
// be read or has no usable [match] is left out with one line on `report` naming it. No folder:
// no profiles, nothing said.
std::vector<Profile> loadProfiles(const std::string& folder, const ReportLines& report);

// The first profile that matches `window`; when a later one matches too, says so in one line on
// `report`. Nothing when none matches.
std::optional<std::size_t> findProfile(const std::vector<Profile>& profiles,
                                       const FocusedWindow& window, const ReportLines& report);

// A file name for a new profile for `window` that no profile in `folder` has yet: the
// executable's name without its extension (or the class), reduced to letters, digits, '-', '_'
// and '.', then "-2", "-3", ... while taken.
std::string newProfileName(const FocusedWindow& window, const std::string& folder);
