#include "profiles/profile_switcher.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include "common/utf8_path.h"
#include "settings/settings_file.h"

ProfileSwitcher::ProfileSwitcher(WalkState& state, std::string folder, std::ostream& report,
                                 Effects effects)
    : state_(state), folder_(std::move(folder)), report_(report), effects_(std::move(effects)) {}

void ProfileSwitcher::start() {
  copyProfileSettings(state_, main_);
  profiles_ = loadProfiles(folder_, report_);
}

void ProfileSwitcher::focusChanged(const FocusedWindow& window) {
  if (window.ours) {
    return;
  }
  lastWindow_ = window;
  if (choice_ == Choice::kFollowFocus) {
    activate(wantedProfile());
  }
}

void ProfileSwitcher::followFocus() {
  choice_ = Choice::kFollowFocus;
  pinned_.clear();
  activate(wantedProfile());
}

void ProfileSwitcher::useMain() {
  choice_ = Choice::kMain;
  pinned_.clear();
  activate("");
}

void ProfileSwitcher::pin(const std::string& name) {
  if (find(name) == nullptr) {
    return;
  }
  choice_ = Choice::kPinned;
  pinned_ = name;
  activate(name);
}

bool ProfileSwitcher::createForLastWindow() {
  if (!lastWindow_) {
    return false;
  }
  keepEdits();
  Profile profile;
  profile.name = newProfileName(*lastWindow_, folder_);
  profile.path = folder_ + "/" + profile.name + ".ini";
  profile.match.exe = lastWindow_->exe;
  profile.match.windowClass =
      lastWindow_->windowClass.empty() ? lastWindow_->instance : lastWindow_->windowClass;
  if (!profile.match.usable()) {
    return false;
  }
  const Profile* current = find(active_);
  profile.settingsText =
      profileSettingsText(state_, main_, current != nullptr ? current->settingsText : "");
  std::error_code error;
  std::filesystem::create_directories(pathFromUtf8(folder_), error);
  saveSettingsText(profileFileText(profile.match, profile.settingsText), profile.path);
  report_ << "profiles: made " << profile.path << '\n';
  const auto before =
      std::find_if(profiles_.begin(), profiles_.end(),
                   [&profile](const Profile& other) { return profile.name < other.name; });
  profiles_.insert(before, std::move(profile));
  if (choice_ == Choice::kFollowFocus) {
    activate(wantedProfile());
  }
  return true;
}

void ProfileSwitcher::save(const std::string& mainPath) {
  keepEdits();
  for (const std::string& name : changed_) {
    if (const Profile* profile = find(name)) {
      saveSettingsText(profileFileText(profile->match, profile->settingsText), profile->path);
    }
  }
  changed_.clear();
  WalkState mainSettings = state_;
  copyProfileSettings(main_, mainSettings);
  saveSettings(mainSettings, mainPath);
}

Profile* ProfileSwitcher::find(const std::string& name) {
  const auto found = std::find_if(profiles_.begin(), profiles_.end(),
                                  [&name](const Profile& profile) { return profile.name == name; });
  return found != profiles_.end() ? &*found : nullptr;
}

std::string ProfileSwitcher::wantedProfile() {
  if (!lastWindow_) {
    return "";
  }
  const std::optional<std::size_t> index = findProfile(profiles_, *lastWindow_, report_);
  return index ? profiles_[*index].name : "";
}

void ProfileSwitcher::activate(const std::string& name) {
  if (name == active_) {
    return;
  }
  keepEdits();
  if (effects_.letGo) {
    effects_.letGo();
  }
  copyProfileSettings(main_, state_);
  if (const Profile* profile = find(name)) {
    applyProfileSettingsText(state_, profile->settingsText);
  }
  copyProfileSettings(state_, applied_);
  active_ = name;
  if (effects_.switched) {
    effects_.switched(active_);
  }
}

// What the user changed since the settings in force came in goes to where they came from: the
// main settings, or the active profile (as its differences from the main settings).
void ProfileSwitcher::keepEdits() {
  Profile* profile = find(active_);
  if (profile == nullptr) {
    copyProfileSettings(state_, main_);
    return;
  }
  const std::string edited = profileSettingsText(state_, main_, profile->settingsText);
  if (edited == profileSettingsText(applied_, main_, profile->settingsText)) {
    return;
  }
  profile->settingsText = edited;
  copyProfileSettings(state_, applied_);
  if (std::find(changed_.begin(), changed_.end(), active_) == changed_.end()) {
    changed_.push_back(active_);
  }
}
