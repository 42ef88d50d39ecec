#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/report_line.h"

struct WalkState;

// The settings file: an INI text with the sections "param" and "emulation"
// that carries the user's settings, the calibration maxima and the step
// total across runs. Paths are UTF-8 text.

// The file read at start and written at every way out, in the folder the
// program runs in.
inline constexpr const char* kStartupSettingsPath = "./veltrad.ini";

// Fills the settings fields of `state` (comID .. moveRightKeyCode, loadMax,
// numStep) from the file at `path`; every key that is missing, or the whole
// file when it is missing or unreadable, takes its default. So does a key
// whose value is none of those its setting takes (an on/off key not 0 or 1, a
// name not among its choices), said in one report line. Other fields are left
// alone.
void loadSettings(WalkState& state, const std::string& path);

// Same, from file text already in memory; "" gives every default. A value
// outside its setting's choices is said on `report` when there is one.
void loadSettingsFromText(WalkState& state, std::string_view iniText,
                          const ReportLines& report = {});

// The exact file content the writer produces for `state`: both sections,
// every key in a fixed order, floats with two decimals, CR LF line ends.
std::string settingsFileText(const WalkState& state);

// Writes settingsFileText(state) to `path`. The text goes to a temporary file
// beside the target first and is renamed over it only when every byte was
// written, so the old file survives a crash or a full disk. A path that is a
// symbolic link is written through to the file it names; a replaced file
// keeps its permissions, and a read-only one is left alone. A save that fails
// changes no file and says why in one line on stderr.
void saveSettings(const WalkState& state, const std::string& path);

// Writes `text` to `path` the way saveSettings does: atomically, through links, keeping the
// permissions, with one line on stderr when it fails.
void saveSettingsText(const std::string& text, const std::string& path);

// The whole text of the settings file at `path`, "" when there is none; nothing when one is
// there but cannot be read (not a regular file, too large, no permission), with the reason in
// `whyNot`.
std::optional<std::string> readSettingsFileText(const std::string& path, std::string& whyNot);

// Profiles: settings files that hold only some keys, laid over the main settings while the
// program they are for is in front. The device's own settings (comID, autoCalibration, the
// calibration maxima and the step total) never come from a profile nor go into one.

// Stores into `state` the keys that `iniText` gives; every other field keeps its value. A value
// outside its setting's choices gives the default, said on `report` when there is one.
void applyProfileSettingsText(WalkState& state, std::string_view iniText,
                              const ReportLines& report = {});

// Copies every setting from `from` to `to`, exactly (no text between).
void copySettings(const WalkState& from, WalkState& to);

// Copies every setting a profile may hold from `from` to `to`, exactly (no text between).
void copyProfileSettings(const WalkState& from, WalkState& to);

// The sections and keys of `state` that a profile over `base` needs: the keys whose written
// value differs from base's, and the keys `keptText` gives (the profile's own file, so a key
// its user wrote stays even while it equals the main value). Same order and format as the
// settings file; "" when there is nothing.
std::string profileSettingsText(const WalkState& state, const WalkState& base,
                                std::string_view keptText);

// Edits made outside the program while it ran: the file's new values come first, then what the
// program itself changed since it last read or wrote the file, so neither is lost.

// Stores into `outside` (the settings of the file as it is now) every setting whose written
// value in `mine` (the program's) differs from `base` (the file as the program last read or
// wrote it).
void keepOwnChanges(const WalkState& base, const WalkState& mine, WalkState& outside);

// The same for a profile's settings, as file text in profileSettingsText's form: each key as
// `outsideText` gives it, or as `mineText` gives it (or leaves it out) where that differs from
// `baseText`.
std::string keepOwnProfileChanges(std::string_view baseText, std::string_view mineText,
                                  std::string_view outsideText);

// The value text of `key` in the first `section` of `iniText`, read as the settings reader
// reads it; nothing when the section or the key is missing.
std::optional<std::string> iniValue(std::string_view iniText, std::string_view section,
                                    std::string_view key);

// "key=value" with its CR LF, the value quoted where the reader would otherwise change it.
std::string iniLine(std::string_view key, const std::string& value);
