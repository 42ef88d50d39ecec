#pragma once

#include <optional>
#include <string>

#include "platform/file_dialogs.h"
#include "platform/modal_work.h"

// The common open and save dialogs with a 260-character name buffer. The open dialog takes only
// an existing file.
// While one is open the program's passes go on (`work`), and a request to end closes it.
class FileDialogsWin32 final : public FileDialogs {
 public:
  explicit FileDialogsWin32(ModalWork& work) : work_(work) {}
  std::optional<std::string> chooseFileToOpen(const FileDialogRequest& request) override;
  std::optional<std::string> chooseFileToSave(const FileDialogRequest& request) override;

 private:
  ModalWork& work_;
};
