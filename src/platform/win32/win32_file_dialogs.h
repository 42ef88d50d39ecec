#pragma once

#include <optional>
#include <string>

#include "platform/file_dialogs.h"

// The common open and save dialogs with a 260-character name buffer. The open dialog takes only
// an existing file.
class FileDialogsWin32 final : public FileDialogs {
 public:
  std::optional<std::string> chooseFileToOpen(const FileDialogRequest& request) override;
  std::optional<std::string> chooseFileToSave(const FileDialogRequest& request) override;
};
