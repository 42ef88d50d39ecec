#include "settings/settings_file.h"

#include <algorithm>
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
#include <vector>

#include "common/ascii_text.h"
#include "common/number_text.h"
#include "common/utf8_path.h"
#include "locomotion/walk_state.h"

namespace {

// Whether a float setting is held within 0 and 1 when it is read.
enum class Range { kAny, kZeroToOne };

// Calls visit(section, key, defaultText, field, range) for every stored
// setting, in the order the writer writes them. `State` is WalkState or
// const WalkState, so reader and writer share this one table. Sections after
// "param" and "emulation" are optional: the writer leaves one out while all
// its values are at their defaults, so the file of a user who never used it
// stays as it was.
template <typename State, typename Visit>
void forEachSetting(State& state, Visit visit) {
  visit("param", "comID", "3", state.comID, Range::kAny);
  visit("param", "autoCalibration", "0", state.autoCalibration, Range::kAny);
  visit("param", "loadMax0", "100.0", state.loadMax[0], Range::kAny);
  visit("param", "loadMax1", "200.0", state.loadMax[1], Range::kAny);
  visit("param", "loadMax2", "200.0", state.loadMax[2], Range::kAny);
  visit("param", "loadMax3", "200.0", state.loadMax[3], Range::kAny);
  visit("param", "loadMax4", "200.0", state.loadMax[4], Range::kAny);
  visit("param", "loadMax5", "200.0", state.loadMax[5], Range::kAny);
  visit("param", "loadMax6", "200.0", state.loadMax[6], Range::kAny);
  visit("param", "loadMax7", "100.0", state.loadMax[7], Range::kAny);
  visit("param", "walkFThreshold", "0.04", state.walkFThreshold, Range::kZeroToOne);
  visit("param", "thresholdFL", "-45.0", state.thresholdFL, Range::kAny);
  visit("param", "thresholdFR", "45.0", state.thresholdFR, Range::kAny);
  visit("param", "thresholdL", "-120.0", state.thresholdL, Range::kAny);
  visit("param", "thresholdR", "120.0", state.thresholdR, Range::kAny);
  visit("param", "walkSpeedFB", "0.25", state.walkSpeedFB, Range::kZeroToOne);
  visit("param", "walkSpeedLR", "0.08", state.walkSpeedLR, Range::kZeroToOne);
  visit("param", "rotationSpeed", "0.05", state.rotationSpeed, Range::kZeroToOne);
  visit("param", "numStep", "0", state.numStep, Range::kAny);
  visit("emulation", "appMode", "1", state.appMode, Range::kAny);
  visit("emulation", "moveMode", "1", state.moveMode, Range::kAny);
  visit("emulation", "moveFrontKeyCode", "87", state.moveFrontKeyCode, Range::kAny);
  visit("emulation", "moveBackKeyCode", "83", state.moveBackKeyCode, Range::kAny);
  visit("emulation", "moveLeftKeyCode", "65", state.moveLeftKeyCode, Range::kAny);
  visit("emulation", "moveRightKeyCode", "68", state.moveRightKeyCode, Range::kAny);
  visit("osc", "enabled", "0", state.oscEnabled, Range::kAny);
  visit("osc", "host", "127.0.0.1", state.oscHost, Range::kAny);
  visit("osc", "port", "9000", state.oscPort, Range::kAny);
  visit("gamepad", "enabled", "0", state.gamepadEnabled, Range::kAny);
  visit("input", "backend", "auto", state.inputBackend, Range::kAny);
  visit("movement", "model", "steady", state.movementModel, Range::kAny);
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

void storeValue(std::string& field, const std::string& text, Range) {
  field = text;
}

void storeValue(std::int32_t& field, const std::string& text, Range) {
  field = parseInteger(text.c_str());
}

// Converted in double precision, then rounded to single. The clamp lets NaN
// through: neither comparison holds for it.
void storeValue(float& field, const std::string& text, Range range) {
  float value = static_cast<float>(parseDecimal(text.c_str(), text.size()));
  if (range == Range::kZeroToOne) {
    if (value <= 0.0f) {
      value = 0.0f;
    } else if (value >= 1.0f) {
      value = 1.0f;
    }
  }
  field = value;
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
  std::fprintf(stderr, "settings: cannot read %s (%s); using the defaults\n", path.c_str(),
               reason.c_str());
}

// A save that failed leaves the previous file as it was; the user learns why in one line.
void reportSaveFailure(const std::string& path, const std::string& reason) {
  std::fprintf(stderr, "settings: cannot save %s: %s\n", path.c_str(), reason.c_str());
}

}  // namespace

void loadSettingsFromText(WalkState& state, std::string_view iniText) {
  const std::vector<std::string_view> lines = splitLines(iniText);
  forEachSetting(state, [&lines](std::string_view section, std::string_view key,
                                 const char* defaultText, auto& field, Range range) {
    storeValue(field, findValue(lines, section, key).value_or(defaultText), range);
  });
}

void loadSettings(WalkState& state, const std::string& path) {
  namespace fs = std::filesystem;
  const fs::path file = pathFromUtf8(path);
  std::error_code error;
  const fs::file_status status = fs::status(file, error);
  std::string text;
  if (status.type() == fs::file_type::not_found) {
    // The first start: every default, nothing to tell.
  } else if (error) {
    reportReadFailure(path, error.message());
  } else if (!fs::is_regular_file(status)) {
    // Opening a pipe would wait for a writer, and a device may never end.
    reportReadFailure(path, "it is not a regular file");
  } else if (!readAtMost(file, kMaxSettingsFileSize, text)) {
    reportReadFailure(path, "it cannot be read or is larger than " +
                                std::to_string(kMaxSettingsFileSize) + " bytes");
    text.clear();
  }
  loadSettingsFromText(state, text);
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
  forEachSetting(state, [&](std::string_view section, std::string_view key, const char* defaultText,
                            const auto& field, Range) {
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
  });
  endSection();
  return text;
}

void saveSettings(const WalkState& state, const std::string& path) {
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
  const std::string text = settingsFileText(state);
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
