#pragma once

#include <string>
#include <string_view>

#include "locomotion/walk_state.h"
#include "profiles/profile_file.h"
#include "settings/settings_file.h"

// The file the program writes back for a profile read from `text` over the default main
// settings; "" when `text` is no profile.
inline std::string rewrittenProfile(std::string_view text) {
  const auto profile = parseProfile("profile", "profile.ini", text);
  if (!profile) {
    return "";
  }
  WalkState main;
  loadSettingsFromText(main, "");
  WalkState state = main;
  applyProfileSettingsText(state, profile->settingsText);
  return profileFileText(profile->match, profileSettingsText(state, main, profile->settingsText));
}

// Whether the rewritten file reads back to itself: a profile the program saved stays as it was
// through any number of runs.
inline bool profileRoundTripHolds(std::string_view text) {
  const std::string written = rewrittenProfile(text);
  return rewrittenProfile(written) == written;
}
