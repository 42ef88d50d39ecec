#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "locomotion/walk_state.h"
#include "platform/focus_watch.h"
#include "profiles/profile_file.h"

// Lays the profile of the program in front over the main settings, and keeps both: the main
// settings are remembered when a profile comes in and come back exactly when it goes; what the
// user changes meanwhile belongs to the profile and is written to its file when the main
// settings are saved. Main thread only.
class ProfileSwitcher {
 public:
  // What a switch asks of the rest of the program.
  struct Effects {
    // Before any setting changes: what walking holds goes, so no key of one program's settings
    // stays down in the next.
    std::function<void()> letGo;
    // After the settings changed: the active profile's name, "" for the main settings.
    std::function<void(const std::string& name)> switched;
  };

  // Which settings apply: the focused program's profile (the default), the main settings, or
  // one profile whatever is in front.
  enum class Choice { kFollowFocus, kMain, kPinned };

  ProfileSwitcher(WalkState& state, std::string folder, ReportLines report, Effects effects);

  // Once the main settings are loaded into the state: remembers them and reads the profiles.
  void start();

  // Reads the main settings file at `mainPath` into the state (every default when there is none
  // or it cannot be read, which is said in one line), then starts.
  void load(const std::string& mainPath);

  // Takes the edits made outside the program to the main settings file at `mainPath` and to the
  // profile files since they were last read or written: the file's values come in, except where
  // the user changed a setting in the program meanwhile, and new profile files join. One line on
  // the report for each file taken. A file that is gone, empty or unreadable is no edit (an
  // editor may be halfway through replacing it). True when the settings may have changed: what
  // walking held was let go of first.
  bool takeOutsideEdits(const std::string& mainPath);

  // The desktop's focus moved. Our own windows change nothing: the user tunes the profile of
  // the program they came from.
  void focusChanged(const FocusedWindow& window);

  void followFocus();
  void useMain();
  // Pins the profile called `name`; an unknown name changes nothing.
  void pin(const std::string& name);

  // Makes a profile for the last window in focus that was not ours, with its executable and
  // class as the rule and the settings now in force (as far as they differ from the main ones),
  // writes its file and takes it into use when the focus rule chooses it. False, and nothing
  // made, when no other program's window was in focus yet.
  bool createForLastWindow();

  // Writes the main settings to `mainPath` and every profile whose settings changed to its file,
  // after taking the edits made to them outside, so none is overwritten unread.
  void save(const std::string& mainPath);

  const std::vector<Profile>& profiles() const { return profiles_; }
  Choice choice() const { return choice_; }
  // The pinned profile's name while one is pinned, else "".
  const std::string& pinned() const { return pinned_; }
  // The name of the profile in force, "" for the main settings.
  const std::string& activeName() const { return active_; }

 private:
  Profile* find(const std::string& name);
  std::string wantedProfile();
  void activate(const std::string& name);
  void keepEdits();
  void layOverMain();
  bool takeMainEdit(const std::string& mainPath);
  bool takeProfileEdits();

  WalkState& state_;
  std::string folder_;
  ReportLines report_;
  Effects effects_;
  WalkState main_;     // the main settings, while a profile is in force
  WalkState applied_;  // the settings as the active profile set them, to see edits
  // The main settings file as this program last read or wrote it, to tell an edit made outside.
  std::string mainText_;
  std::vector<Profile> profiles_;
  std::vector<std::string> changed_;  // names of profiles whose file must be written
  std::optional<FocusedWindow> lastWindow_;
  Choice choice_ = Choice::kFollowFocus;
  std::string pinned_;
  std::string active_;
};
