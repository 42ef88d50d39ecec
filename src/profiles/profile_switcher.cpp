/*
 * Keeps the settings in force in `state_` as the main settings with at most one profile laid over
 * them, and sends the user's edits back to whichever of the two they belong to. Every switch goes
 * through activate, which first keeps the edits, then rebuilds the state in layOverMain; main_
 * holds the main settings and applied_ the state as last laid, so a difference between state_ and
 * applied_ is an edit. Names of profiles with unsaved settings gather in changed_ until save
 * writes them. Outside edits are merged by takeMainEdit and takeProfileEdits, and each needs
 * keepEdits to run first.
 */
#include "profiles/profile_switcher.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

#include "common/utf8_path.h"
#include "settings/settings_file.h"

// Only stores its arguments; nothing is read until start or load.
ProfileSwitcher::ProfileSwitcher(WalkState& state, std::string folder, ReportLines report,
                                 Effects effects)
    : state_(state),
      folder_(std::move(folder)),
      report_(std::move(report)),
      effects_(std::move(effects)) {}

void ProfileSwitcher::start() {
  copyProfileSettings(state_, main_);
  profiles_ = loadProfiles(folder_, report_);
}

void ProfileSwitcher::load(const std::string& mainPath) {
  std::string whyNot;
  // When the file cannot be read, mainText_ stays empty, so any readable, non-empty main file
  // found later counts as an edit made outside.
  const std::optional<std::string> text = readSettingsFileText(mainPath, whyNot);
  if (!text) {
    report_("settings", "cannot read " + mainPath + " (" + whyNot + "); using the defaults");
  }
  mainText_ = text.value_or("");
  loadSettingsFromText(state_, mainText_, report_);
  start();
}

bool ProfileSwitcher::takeOutsideEdits(const std::string& mainPath) {
  // The in-program edits must be kept first, since both merges below keep them over the file's
  // values.
  keepEdits();
  const bool mainTaken = takeMainEdit(mainPath);
  // takeProfileEdits is called whatever mainTaken is, so both kinds of edit are taken in one call.
  if (!takeProfileEdits() && !mainTaken) {
    return false;
  }
  layOverMain();
  if (choice_ == Choice::kFollowFocus) {
    activate(wantedProfile());  // a profile made outside may be for the program in front
  }
  return true;
}

void ProfileSwitcher::focusChanged(const FocusedWindow& window) {
  // Our own windows do not replace lastWindow_, so createForLastWindow still has the other
  // program's window.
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
  // Leaving the pinned choice forgets the pin, so pinned() returns "" again.
  pinned_.clear();
  activate(wantedProfile());
}

void ProfileSwitcher::useMain() {
  choice_ = Choice::kMain;
  pinned_.clear();
  activate("");
}

void ProfileSwitcher::pin(const std::string& name) {
  // An unknown name leaves the choice and the settings in force as they were.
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
  // Edits made under the profile in force are kept first, so the new profile starts from them.
  keepEdits();
  Profile profile;
  profile.name = newProfileName(*lastWindow_, folder_);
  profile.path = folder_ + "/" + profile.name + ".ini";
  profile.match.exe = lastWindow_->exe;
  profile.match.windowClass =
      lastWindow_->windowClass.empty() ? lastWindow_->instance : lastWindow_->windowClass;
  // With no exe, class or instance there is no rule; the name chosen above is dropped and no file
  // is written.
  if (!profile.match.usable()) {
    return false;
  }
  const Profile* current = find(active_);
  // The new profile holds the state's differences from main_, with the current profile's text as
  // the base when one is in force.
  profile.settingsText =
      profileSettingsText(state_, main_, current != nullptr ? current->settingsText : "");
  std::error_code error;
  std::filesystem::create_directories(pathFromUtf8(folder_), error);
  // fileText is exactly what is written, so editedOutside does not take this program's own write
  // for an edit made outside.
  profile.fileText = profileFileText(profile.match, profile.settingsText);
  saveSettingsText(profile.fileText, profile.path);
  report_("profiles", "made " + profile.path);
  const auto before =
      std::find_if(profiles_.begin(), profiles_.end(),
                   [&profile](const Profile& other) { return profile.name < other.name; });
  profiles_.insert(before, std::move(profile));
  // A pinned or main choice stays; under the focus rule the new profile is used if it is the first
  // match.
  if (choice_ == Choice::kFollowFocus) {
    activate(wantedProfile());
  }
  return true;
}

void ProfileSwitcher::save(const std::string& mainPath) {
  // Nothing is laid anew: the program may be ending, its outputs closed already.
  keepEdits();
  // The results are ignored: outside edits are merged into memory only so the writes below carry
  // them.
  takeMainEdit(mainPath);
  takeProfileEdits();
  for (const std::string& name : changed_) {
    if (Profile* profile = find(name)) {
      profile->fileText = profileFileText(profile->match, profile->settingsText);
      saveSettingsText(profile->fileText, profile->path);
    }
  }
  changed_.clear();
  // A copy of state_ with main_'s profile settings, so the active profile's values never reach the
  // main file.
  WalkState mainSettings = state_;
  copyProfileSettings(main_, mainSettings);
  mainText_ = settingsFileText(mainSettings);
  saveSettingsText(mainText_, mainPath);
}

// The pointer is lost once profiles_ grows, since an insert into a vector may move its elements.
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
  // Choosing the profile already in force calls neither letGo nor switched.
  if (name == active_) {
    return;
  }
  // Edits are kept while active_ still names the profile they were made under.
  keepEdits();
  active_ = name;
  layOverMain();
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
  // Equal texts mean nothing was edited since the last lay, so the profile stays as it is and is
  // not marked as changed.
  const std::string edited = profileSettingsText(state_, main_, profile->settingsText);
  if (edited == profileSettingsText(applied_, main_, profile->settingsText)) {
    return;
  }
  profile->settingsText = edited;
  // applied_ follows the kept edit, so the same edit is not found again.
  copyProfileSettings(state_, applied_);
  // Each name is listed once, however often its profile is edited.
  if (std::find(changed_.begin(), changed_.end(), active_) == changed_.end()) {
    changed_.push_back(active_);
  }
}

// Lets go of what walking holds, then puts the settings in force together anew: the main
// settings with the active profile over them.
void ProfileSwitcher::layOverMain() {
  if (effects_.letGo) {
    effects_.letGo();
  }
  // The state is rebuilt from main_ each time, so no value of the profile that was in force before
  // is left in it.
  copyProfileSettings(main_, state_);
  if (const Profile* profile = find(active_)) {
    applyProfileSettingsText(state_, profile->settingsText, report_);
  }
  copyProfileSettings(state_, applied_);
}

namespace {

// The file's text when it was changed by someone else since `known` was read or written.
std::optional<std::string> editedOutside(const std::string& path, const std::string& known) {
  std::string whyNot;
  std::optional<std::string> text = readSettingsFileText(path, whyNot);
  // A missing, unreadable or empty file, or one equal to `known`, is not an edit.
  if (!text || text->empty() || *text == known) {
    return std::nullopt;
  }
  return text;
}

}  // namespace

// Call after keepEdits(), so main_ holds the main settings as the user has them now.
bool ProfileSwitcher::takeMainEdit(const std::string& mainPath) {
  const std::optional<std::string> text = editedOutside(mainPath, mainText_);
  if (!text) {
    return false;
  }
  // mine holds the main settings as the user has them now: the state with main_'s profile
  // settings.
  WalkState mine = state_;
  copyProfileSettings(main_, mine);
  WalkState base;
  // The text as last known is read again without reporting, so its problems are not reported a
  // second time.
  loadSettingsFromText(base, mainText_);
  WalkState merged;
  loadSettingsFromText(merged, *text, report_);
  // The merge is given the file as last known, the user's settings and the new file, and leaves
  // its result in merged.
  keepOwnChanges(base, mine, merged);
  copySettings(merged, state_);
  copyProfileSettings(merged, main_);
  // Storing the new text keeps the same edit from being taken twice.
  mainText_ = *text;
  report_("settings", "took the edit of " + mainPath + " made outside the program");
  return true;
}

// Call after keepEdits(), so each profile's settings hold the user's edits.
bool ProfileSwitcher::takeProfileEdits() {
  bool taken = false;
  for (Profile& profile : profiles_) {
    const std::optional<std::string> text = editedOutside(profile.path, profile.fileText);
    if (!text) {
      continue;
    }
    // A new text without a usable [match] keeps the old rules, but its settings still come in.
    if (const std::optional<Profile> outside = parseProfile(profile.name, profile.path, *text)) {
      profile.match = outside->match;
    }
    profile.settingsText = keepOwnProfileChanges(profile.fileText, profile.settingsText, *text);
    profile.fileText = *text;
    report_("profiles", "took the edit of " + profile.path + " made outside the program");
    taken = true;
  }
  // Files that cannot be read or have no [match] are already reported at load and are not reported
  // again on each check.
  const ReportLines unsaid = [](std::string_view, std::string_view) {};
  // The whole folder is read again, and only names not yet known join; profiles whose files were
  // removed stay in the list.
  for (Profile& added : loadProfiles(folder_, unsaid)) {
    if (find(added.name) != nullptr) {
      continue;
    }
    report_("profiles", "took " + added.path + ", made outside the program");
    const auto before =
        std::find_if(profiles_.begin(), profiles_.end(),
                     [&added](const Profile& other) { return added.name < other.name; });
    profiles_.insert(before, std::move(added));
    taken = true;
  }
  return taken;
}
