#pragma once

#include <string>
#include <string_view>

struct WalkState;

// The settings file: an INI text with the sections "param" and "emulation"
// that carries the user's settings, the calibration maxima and the step
// total across runs. Paths are UTF-8 text.

// The file read at start and written at every way out, in the folder the
// program runs in.
inline constexpr const char* kStartupSettingsPath = "./veltrad.ini";

// Fills the settings fields of `state` (comID .. moveRightKeyCode, loadMax,
// numStep) from the file at `path`; every key that is missing, or the whole
// file when it is missing or unreadable, takes its default. Other fields are
// left alone.
void loadSettings(WalkState& state, const std::string& path);

// Same, from file text already in memory; "" gives every default.
void loadSettingsFromText(WalkState& state, std::string_view iniText);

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
