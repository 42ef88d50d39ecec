#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/window_system.h"

// What a file dialog shows: one filter entry and, for saving, the extension
// given to a name typed without one.
struct FileDialogRequest {
  WindowHandle owner = kNoWindow;     // the dialog is modal for this window
  std::string_view filterName;        // UTF-8, e.g. "All supported files"
  std::string_view filterPattern;     // e.g. "*.ini"
  std::string_view defaultExtension;  // without the dot; empty for none
};

// The desktop's standard open and save dialogs. Both are modal and return the
// confirmed full path (UTF-8), or nothing when the user cancelled or the
// dialog failed.
class FileDialogs {
 public:
  virtual ~FileDialogs() = default;

  // Only an existing file can be confirmed: a mistyped name must not load
  // nothing over the user's settings.
  virtual std::optional<std::string> chooseFileToOpen(const FileDialogRequest& request) = 0;
  // Asks before an existing file is replaced; appends the default extension to
  // a name typed without one.
  virtual std::optional<std::string> chooseFileToSave(const FileDialogRequest& request) = 0;
};
