#include "settings/settings_file_dialog.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

#include "common/ascii_text.h"
#include "common/utf8_path.h"
#include "platform/file_dialogs.h"

namespace {

constexpr std::string_view kFilterName = "All supported files";
constexpr std::string_view kFilterPattern = "*.ini";
constexpr std::string_view kSettingsExtension = ".ini";

// The position of the file name's extension: its last "." after the last
// folder separator (either slash, so Windows and POSIX paths both work), or
// the end of the path when the name has none.
std::size_t extensionPosition(std::string_view path) {
  const std::size_t nameStart = path.find_last_of("/\\") + 1;  // 0 when no separator
  const std::size_t dot = path.rfind('.');
  return dot != std::string_view::npos && dot >= nameStart ? dot : path.size();
}

bool isExistingFile(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(pathFromUtf8(path), error);
}

}  // namespace

bool SettingsFileDialog::chooseSettingsFileToLoad(WindowHandle owner) {
  const std::optional<std::string> chosen =
      dialogs_.chooseFileToOpen({owner, kFilterName, kFilterPattern, ""});
  if (!chosen) {
    return false;
  }
  keep(*chosen);
  // Loading a name that names no file would reset every setting, calibration included, to its
  // default, so such a name is refused like a wrong extension.
  return equalIgnoringAsciiCase(std::string_view(path).substr(extension), kSettingsExtension) &&
         isExistingFile(path);
}

bool SettingsFileDialog::chooseSettingsFileToSave(WindowHandle owner) {
  const std::optional<std::string> chosen =
      dialogs_.chooseFileToSave({owner, kFilterName, kFilterPattern, "ini"});
  if (!chosen) {
    return false;
  }
  keep(*chosen);
  return true;
}

void SettingsFileDialog::keep(const std::string& chosen) {
  path = chosen;
  extension = extensionPosition(path);
}
