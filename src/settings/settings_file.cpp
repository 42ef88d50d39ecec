#include "settings/settings_file.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ios>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <system_error>
#include <type_traits>
#include <vector>

#include "common/ascii_text.h"
#include "common/enum_names.h"
#include "common/number_text.h"
#include "common/report_line.h"
#include "common/utf8_path.h"
#include "locomotion/walk_state.h"

namespace {

// The values a setting takes beyond its type's own: a float any, or held within 0 and 1 when it
// is read; an on/off key 0 or 1; a choice one of its names. A value outside an on/off key's or
// a choice's range gives the setting's default, with one report line.
enum class Range { kAny, kZeroToOne, kOffOrOn, kOneOfItsNames };

// Calls visit(section, key, defaultText, range, field...) for every stored
// setting, in the order the writer writes them, with that setting's field of
// each of `states` (WalkState or const WalkState), so reader, writer and the
// profiles' copy share this one table. Sections after
// "param" and "emulation" are optional: the writer leaves one out while all
// its values are at their defaults, so the file of a user who never used it
// stays as it was.
template <typename Visit, typename... States>
void forEachSetting(Visit visit, States&... states) {
  visit("param", "comID", "3", Range::kAny, states.comID...);
  visit("param", "autoCalibration", "0", Range::kAny, states.autoCalibration...);
  visit("param", "loadMax0", "100.0", Range::kAny, states.loadMax[0]...);
  visit("param", "loadMax1", "200.0", Range::kAny, states.loadMax[1]...);
  visit("param", "loadMax2", "200.0", Range::kAny, states.loadMax[2]...);
  visit("param", "loadMax3", "200.0", Range::kAny, states.loadMax[3]...);
  visit("param", "loadMax4", "200.0", Range::kAny, states.loadMax[4]...);
  visit("param", "loadMax5", "200.0", Range::kAny, states.loadMax[5]...);
  visit("param", "loadMax6", "200.0", Range::kAny, states.loadMax[6]...);
  visit("param", "loadMax7", "100.0", Range::kAny, states.loadMax[7]...);
  visit("param", "walkFThreshold", "0.04", Range::kZeroToOne, states.walkFThreshold...);
  visit("param", "thresholdFL", "-45.0", Range::kAny, states.thresholdFL...);
  visit("param", "thresholdFR", "45.0", Range::kAny, states.thresholdFR...);
  visit("param", "thresholdL", "-120.0", Range::kAny, states.thresholdL...);
  visit("param", "thresholdR", "120.0", Range::kAny, states.thresholdR...);
  visit("param", "walkSpeedFB", "0.25", Range::kZeroToOne, states.walkSpeedFB...);
  visit("param", "walkSpeedLR", "0.08", Range::kZeroToOne, states.walkSpeedLR...);
  visit("param", "rotationSpeed", "0.05", Range::kZeroToOne, states.rotationSpeed...);
  visit("param", "numStep", "0", Range::kAny, states.numStep...);
  visit("emulation", "appMode", "1", Range::kAny, states.appMode...);
  visit("emulation", "moveMode", "1", Range::kAny, states.moveMode...);
  visit("emulation", "moveFrontKeyCode", "87", Range::kAny, states.moveFrontKeyCode...);
  visit("emulation", "moveBackKeyCode", "83", Range::kAny, states.moveBackKeyCode...);
  visit("emulation", "moveLeftKeyCode", "65", Range::kAny, states.moveLeftKeyCode...);
  visit("emulation", "moveRightKeyCode", "68", Range::kAny, states.moveRightKeyCode...);
  visit("osc", "enabled", "0", Range::kOffOrOn, states.oscEnabled...);
  visit("osc", "host", "127.0.0.1", Range::kAny, states.oscHost...);
  visit("osc", "port", "9000", Range::kAny, states.oscPort...);
  visit("gamepad", "enabled", "0", Range::kOffOrOn, states.gamepadEnabled...);
  visit("input", "backend", "auto", Range::kOneOfItsNames, states.inputBackend...);
  visit("movement", "model", "steady", Range::kOneOfItsNames, states.movementModel...);
}

// The device's own settings: its port, whether it calibrates itself, its calibration maxima
// and the step total. They belong to the platform under the user's feet, whatever program is
// in front, so a profile never holds them.
bool isDeviceSetting(std::string_view section, std::string_view key) {
  return section == "param" && (key == "comID" || key == "autoCalibration" ||
                                key.starts_with("loadMax") || key == "numStep");
}

bool isOptionalSection(std::string_view section) {
  return section != "param" && section != "emulation";
}

// Longest value text a key yields; the rest of a longer value is dropped.
constexpr std::size_t kMaxValueLength = 255;

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kBlanks = " \t";

std::string_view trimBlanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) {
    return {};
  }
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// The file's lines without their LF or CR LF ends.
std::vector<std::string_view> splitLines(std::string_view text) {
  if (text.starts_with(kByteOrderMark)) {
    text.remove_prefix(kByteOrderMark.size());
  }
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) {
      line.remove_suffix(1);
    }
    lines.push_back(line);
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return lines;
}

// The name of a "[name]" line (blanks allowed around it), or nothing when
// the line is no section header.
std::optional<std::string_view> sectionName(std::string_view line) {
  line = trimBlanks(line);
  if (line.size() < 2 || line.front() != '[' || line.back() != ']') {
    return std::nullopt;
  }
  return line.substr(1, line.size() - 2);
}

// A key's value: trimmed of blanks, then one pair of enclosing quotes dropped.
std::string valueText(std::string_view raw) {
  std::string_view value = trimBlanks(raw);
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  return std::string(value.substr(0, kMaxValueLength));
}

// The value text of `key` in the first section named `section`, or nothing
// when the section or the key is missing. Later sections of the same name
// and later occurrences of the key are not looked at.
std::optional<std::string> findValue(const std::vector<std::string_view>& lines,
                                     std::string_view section, std::string_view key) {
  bool inSection = false;
  for (std::string_view line : lines) {
    if (const auto name = sectionName(line)) {
      if (inSection) {
        return std::nullopt;
      }
      inSection = equalIgnoringAsciiCase(*name, section);
      continue;
    }
    const std::size_t equals = line.find('=');
    if (inSection && equals != std::string_view::npos &&
        equalIgnoringAsciiCase(trimBlanks(line.substr(0, equals)), key)) {
      return valueText(line.substr(equals + 1));
    }
  }
  return std::nullopt;
}

// The names of a choice's values, by value, as the file spells them.
const auto& namesOf(InputBackend) {
  return kInputBackendNames;
}

const auto& namesOf(MovementModel) {
  return kMovementModelNames;
}

// Stores the value of `text` into `field`. False, leaving `field` as it was, when the text is
// outside the setting's range: the caller gives it the default.
bool storeValue(std::string& field, const std::string& text, Range) {
  field = text;
  return true;
}

bool storeValue(std::int32_t& field, const std::string& text, Range) {
  field = parseInteger(text.c_str());
  return true;
}

// Read as an integer, so "1yes" is on as it always was.
bool storeValue(bool& field, const std::string& text, [[maybe_unused]] Range range) {
  assert(range == Range::kOffOrOn);
  const std::int32_t value = parseInteger(text.c_str());
  if (value != 0 && value != 1) {
    return false;
  }
  field = value == 1;
  return true;
}

template <typename Choice>
requires std::is_enum_v<Choice>
bool storeValue(Choice& field, const std::string& text, [[maybe_unused]] Range range) {
  assert(range == Range::kOneOfItsNames);
  const std::optional<Choice> value = enumNamed<Choice>(text, namesOf(field));
  field = value.value_or(field);
  return value.has_value();
}

// Converted in double precision, then rounded to single. The clamp lets NaN
// through: neither comparison holds for it.
bool storeValue(float& field, const std::string& text, Range range) {
  float value = static_cast<float>(parseDecimal(text.c_str(), text.size()));
  if (range == Range::kZeroToOne) {
    if (value <= 0.0f) {
      value = 0.0f;
    } else if (value >= 1.0f) {
      value = 1.0f;
    }
  }
  field = value;
  return true;
}

// A text that the reader would change (blanks at its ends, or a pair of enclosing quotes that
// it drops) is written inside one more pair of quotes, so it reads back as it was.
void appendValue(std::string& text, const std::string& value) {
  const bool quoted = value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
                      value.back() == value.front();
  if (quoted || trimBlanks(value) != value) {
    text.append("\"").append(value).append("\"");
  } else {
    text.append(value);
  }
}

void appendValue(std::string& text, std::int32_t value) {
  char digits[16];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  text.append(digits, result.ptr);
}

void appendValue(std::string& text, bool value) {
  text.append(value ? "1" : "0");
}

template <typename Choice>
requires std::is_enum_v<Choice>
void appendValue(std::string& text, Choice value) {
  text.append(namesOf(value)[static_cast<std::size_t>(value)]);
}

// The values an on/off key or a choice takes, as a report names them: "0, 1".
template <typename Field>
std::string valuesText(const Field& field) {
  std::string text;
  if constexpr (std::is_same_v<Field, bool>) {
    text = "0, 1";
  } else if constexpr (std::is_enum_v<Field>) {
    for (const std::string_view name : namesOf(field)) {
      text.append(text.empty() ? "" : ", ").append(name);
    }
  }
  return text;
}

// Stores the value of `text` into `field`; a text outside the setting's range gives the
// default instead, said on `report` when there is one.
template <typename Field>
void storeOrDefault(Field& field, std::string_view section, std::string_view key,
                    const std::string& text, const char* defaultText, Range range,
                    const ReportLines& report) {
  if (storeValue(field, text, range)) {
    return;
  }
  storeValue(field, defaultText, range);
  if (report) {
    report("settings", "[" + std::string(section) + "] " + std::string(key) + "=" + text +
                           " is none of " + valuesText(field) + "; using " + defaultText);
  }
}

// Two decimals of the single-precision value widened to double, so a value
// stored just below a half-way point is rounded down.
void appendValue(std::string& text, float value) {
  char digits[kMaxFixedTextLength];
  char* end = formatFixed(static_cast<double>(value), 2, digits, digits + sizeof digits);
  text.append(digits, end);
}

constexpr std::filesystem::perms kAnyWrite = std::filesystem::perms::owner_write |
                                             std::filesystem::perms::group_write |
                                             std::filesystem::perms::others_write;
// More links in a chain than this are a loop.
constexpr int kMostLinksFollowed = 40;

// The file a save lands in: `path` itself, or the end of its chain of symbolic links, so a
// settings file kept as a link is updated where it lives and stays a link. The end need not
// exist yet.
std::filesystem::path fileBehindLinks(std::filesystem::path path, std::error_code& error) {
  namespace fs = std::filesystem;
  for (int followed = 0; followed < kMostLinksFollowed; ++followed) {
    const fs::file_status status = fs::symlink_status(path, error);
    if (status.type() == fs::file_type::not_found) {
      error.clear();
      return path;
    }
    if (error || !fs::is_symlink(status)) {
      return path;
    }
    const fs::path next = fs::read_symlink(path, error);
    if (error) {
      return path;
    }
    path = next.is_absolute() ? next : path.parent_path() / next;
  }
  error = std::make_error_code(std::errc::too_many_symbolic_link_levels);
  return path;
}

// Tries this many names for the work folder before giving up.
constexpr int kWorkFolderAttempts = 16;

// Makes a new folder beside `target`, under a name nobody else chose: making a folder is
// exclusive everywhere and follows no link, so whatever already stands under a name (a file, a
// folder or a link of the user's) makes us try the next name and is never touched. Once only we
// may write in it, nothing can be planted in it. Empty when no folder could be made, with
// `error` set.
std::filesystem::path makeWorkFolder(const std::filesystem::path& target, std::error_code& error) {
  namespace fs = std::filesystem;
  std::random_device entropy;
  for (int attempt = 0; attempt < kWorkFolderAttempts; ++attempt) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".%08x", static_cast<unsigned>(entropy()));
    fs::path name = ".";
    name += target.filename();
    name += suffix;
    const fs::path folder = target.parent_path() / name;
    error.clear();
    if (!fs::create_directory(folder, error)) {
      continue;  // taken already (or, with `error` set, not possible: then the next fails too)
    }
    fs::permissions(folder, fs::perms::owner_all, error);
    if (!error && fs::is_empty(folder, error) && !error) {
      return folder;
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    return {};
  }
  if (!error) {
    error = std::make_error_code(std::errc::file_exists);
  }
  return {};
}

// Whether this user may change the file: it is opened for writing (without truncating it) and
// closed again, so the system decides, whoever owns it. A file without any write permission is
// read-only by the user's choice even where the system would let us write (as root).
bool mayWrite(const std::filesystem::path& file, std::filesystem::perms permissions) {
  if ((permissions & kAnyWrite) == std::filesystem::perms::none) {
    return false;
  }
  std::fstream probe(file, std::ios::binary | std::ios::in | std::ios::out);
  return probe.is_open();
}

// The largest settings file read; a real one is under a kilobyte.
constexpr std::uintmax_t kMaxSettingsFileSize = 64 * 1024;

// Reads the whole file into `text`; false when it cannot be read or holds more than `limit`
// bytes (it may have grown since it was looked at: never more than that is read).
bool readAtMost(const std::filesystem::path& file, std::uintmax_t limit, std::string& text) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    return false;
  }
  text.resize(static_cast<std::size_t>(limit) + 1);
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  const auto length = static_cast<std::size_t>(in.gcount());
  text.resize(length);
  return !in.bad() && length <= limit;
}

void reportReadFailure(const std::string& path, const std::string& reason) {
  reportLine("settings", "cannot read " + path + " (" + reason + "); using the defaults");
}

// A save that failed leaves the previous file as it was; the user learns why in one line.
void reportSaveFailure(const std::string& path, const std::string& reason) {
  reportLine("settings", "cannot save " + path + ": " + reason);
}

}  // namespace

void loadSettingsFromText(WalkState& state, std::string_view iniText, const ReportLines& report) {
  const std::vector<std::string_view> lines = splitLines(iniText);
  forEachSetting(
      [&](std::string_view section, std::string_view key, const char* defaultText, Range range,
          auto& field) {
        storeOrDefault(field, section, key, findValue(lines, section, key).value_or(defaultText),
                       defaultText, range, report);
      },
      state);
}

void applyProfileSettingsText(WalkState& state, std::string_view iniText,
                              const ReportLines& report) {
  const std::vector<std::string_view> lines = splitLines(iniText);
  forEachSetting(
      [&](std::string_view section, std::string_view key, const char* defaultText, Range range,
          auto& field) {
        if (isDeviceSetting(section, key)) {
          return;
        }
        if (const auto value = findValue(lines, section, key)) {
          storeOrDefault(field, section, key, *value, defaultText, range, report);
        }
      },
      state);
}

void copySettings(const WalkState& from, WalkState& to) {
  forEachSetting([](std::string_view, std::string_view, const char*, Range, const auto& source,
                    auto& target) { target = source; },
                 from, to);
}

void copyProfileSettings(const WalkState& from, WalkState& to) {
  forEachSetting(
      [](std::string_view section, std::string_view key, const char*, Range, const auto& source,
         auto& target) {
        if (!isDeviceSetting(section, key)) {
          target = source;
        }
      },
      from, to);
}

std::string profileSettingsText(const WalkState& state, const WalkState& base,
                                std::string_view keptText) {
  const std::vector<std::string_view> keptLines = splitLines(keptText);
  std::string text;
  std::string_view currentSection;
  forEachSetting(
      [&](std::string_view section, std::string_view key, const char*, Range, const auto& field,
          const auto& baseField) {
        if (isDeviceSetting(section, key)) {
          return;
        }
        std::string value;
        appendValue(value, field);
        std::string baseValue;
        appendValue(baseValue, baseField);
        if (value == baseValue && !findValue(keptLines, section, key)) {
          return;
        }
        if (section != currentSection) {
          text.append("[").append(section).append("]\r\n");
          currentSection = section;
        }
        text.append(key).append("=").append(value).append("\r\n");
      },
      state, base);
  return text;
}

void keepOwnChanges(const WalkState& base, const WalkState& mine, WalkState& outside) {
  forEachSetting(
      [](std::string_view, std::string_view, const char*, Range, const auto& baseField,
         const auto& mineField, auto& outsideField) {
        std::string baseValue;
        appendValue(baseValue, baseField);
        std::string mineValue;
        appendValue(mineValue, mineField);
        if (mineValue != baseValue) {
          outsideField = mineField;
        }
      },
      base, mine, outside);
}

std::string keepOwnProfileChanges(std::string_view baseText, std::string_view mineText,
                                  std::string_view outsideText) {
  const std::vector<std::string_view> baseLines = splitLines(baseText);
  const std::vector<std::string_view> mineLines = splitLines(mineText);
  const std::vector<std::string_view> outsideLines = splitLines(outsideText);
  std::string text;
  std::string_view currentSection;
  const WalkState types{};
  forEachSetting(
      [&](std::string_view section, std::string_view key, const char* defaultText, Range range,
          const auto& typed) {
        if (isDeviceSetting(section, key)) {
          return;
        }
        // Compared as the writer writes them: "0.1" by hand and "0.10" from us are one value.
        const auto written = [&](const std::vector<std::string_view>& lines) {
          std::optional<std::string> value;
          if (const auto raw = findValue(lines, section, key)) {
            std::remove_cvref_t<decltype(typed)> field{};
            storeOrDefault(field, section, key, *raw, defaultText, range, {});
            appendValue(value.emplace(), field);
          }
          return value;
        };
        std::optional<std::string> value = written(mineLines);
        if (value == written(baseLines)) {
          value = written(outsideLines);
        }
        if (!value) {
          return;
        }
        if (section != currentSection) {
          text.append("[").append(section).append("]\r\n");
          currentSection = section;
        }
        text.append(key).append("=").append(*value).append("\r\n");
      },
      types);
  return text;
}

std::optional<std::string> iniValue(std::string_view iniText, std::string_view section,
                                    std::string_view key) {
  return findValue(splitLines(iniText), section, key);
}

std::string iniLine(std::string_view key, const std::string& value) {
  std::string line(key);
  line.append("=");
  appendValue(line, value);
  return line.append("\r\n");
}

std::optional<std::string> readSettingsFileText(const std::string& path, std::string& whyNot) {
  namespace fs = std::filesystem;
  const fs::path file = pathFromUtf8(path);
  std::error_code error;
  const fs::file_status status = fs::status(file, error);
  std::string text;
  if (status.type() == fs::file_type::not_found) {
    return text;
  }
  if (error) {
    whyNot = error.message();
    return std::nullopt;
  }
  if (!fs::is_regular_file(status)) {
    // Opening a pipe would wait for a writer, and a device may never end.
    whyNot = "it is not a regular file";
    return std::nullopt;
  }
  if (!readAtMost(file, kMaxSettingsFileSize, text)) {
    whyNot =
        "it cannot be read or is larger than " + std::to_string(kMaxSettingsFileSize) + " bytes";
    return std::nullopt;
  }
  return text;
}

void loadSettings(WalkState& state, const std::string& path) {
  std::string whyNot;
  const std::optional<std::string> text = readSettingsFileText(path, whyNot);
  if (!text) {
    reportReadFailure(path, whyNot);
  }
  // A missing file is the first start: every default, nothing to tell.
  loadSettingsFromText(state, text.value_or(""), reportLine);
}

std::string settingsFileText(const WalkState& state) {
  std::string text;
  std::string_view currentSection;
  std::string sectionText;
  bool sectionAtDefaults = true;
  const auto endSection = [&] {
    if (!currentSection.empty() && !(isOptionalSection(currentSection) && sectionAtDefaults)) {
      text.append(sectionText);
    }
  };
  forEachSetting(
      [&](std::string_view section, std::string_view key, const char* defaultText, Range,
          const auto& field) {
        if (section != currentSection) {
          endSection();
          // clear and append rather than assign: GCC 12 misjudges assign's copy as overlapping
          // under the hardening flags (-Wrestrict).
          sectionText.clear();
          sectionText.append("[").append(section).append("]\r\n");
          sectionAtDefaults = true;
          currentSection = section;
        }
        std::string value;
        appendValue(value, field);
        sectionAtDefaults = sectionAtDefaults && value == defaultText;
        sectionText.append(key).append("=").append(value).append("\r\n");
      },
      state);
  endSection();
  return text;
}

void saveSettings(const WalkState& state, const std::string& path) {
  saveSettingsText(settingsFileText(state), path);
}

void saveSettingsText(const std::string& text, const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path target = fileBehindLinks(pathFromUtf8(path), error);
  if (error) {
    reportSaveFailure(path, error.message());
    return;
  }
  const fs::file_status existing = fs::status(target, error);
  const bool replacing = fs::exists(existing);
  if (replacing && !fs::is_regular_file(existing)) {
    reportSaveFailure(path, "it is not a regular file");
    return;
  }
  if (replacing && !mayWrite(target, existing.permissions())) {
    reportSaveFailure(path, "the file is read-only");
    return;
  }
  // The text is written in a folder of our own beside the target, so the rename stays on one
  // volume.
  const fs::path workFolder = makeWorkFolder(target, error);
  if (workFolder.empty()) {
    reportSaveFailure(path, error.message());
    return;
  }
  const fs::path temporary = workFolder / target.filename();
  std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
  if (!file) {
    fs::remove_all(workFolder, error);
    reportSaveFailure(path, "cannot create the file");
    return;
  }
  file.write(text.data(), static_cast<std::streamsize>(text.size()));
  file.flush();
  file.close();
  if (!file) {
    fs::remove_all(workFolder, error);
    reportSaveFailure(path, "the text could not be written completely");
    return;
  }
  if (replacing) {
    fs::permissions(temporary, existing.permissions(), error);
  }
  if (!error) {
    fs::rename(temporary, target, error);
  }
  std::error_code ignored;
  fs::remove_all(workFolder, ignored);
  if (error) {
    reportSaveFailure(path, error.message());
  }
}
