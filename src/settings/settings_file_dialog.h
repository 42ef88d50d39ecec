#pragma once

#include <cstddef>
#include <string>

#include "platform/window_system.h"

class FileDialogs;

// Lets the user choose which settings file to read or write, through the
// desktop's standard open and save dialogs, and keeps the chosen name.
class SettingsFileDialog {
 public:
  // Full path (UTF-8) of the file confirmed in the last dialog; the caller
  // clears it before each dialog, and a cancelled dialog leaves it alone.
  std::string path;
  // Where the extension of the file name begins inside `path`: at the name's
  // last "." when it has one, otherwise path.size().
  std::size_t extension = 0;

  explicit SettingsFileDialog(FileDialogs& dialogs) : dialogs_(dialogs) {}

  // Open dialog, modal for `owner`. True only when a name was confirmed, its
  // extension is ".ini" in any letter case and it names an existing file; a
  // confirmed name refused for either reason is still kept in `path`, but the
  // answer is false.
  bool chooseSettingsFileToLoad(WindowHandle owner);
  // Save dialog, modal for `owner`; a name typed without extension gets
  // ".ini". True whenever a name was confirmed.
  bool chooseSettingsFileToSave(WindowHandle owner);

 private:
  void keep(const std::string& chosen);

  FileDialogs& dialogs_;
};
