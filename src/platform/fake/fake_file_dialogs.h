#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_dialogs.h"

// Records every dialog shown; the user's answer is scripted by the test beforehand.
class FileDialogsFake final : public FileDialogs {
 public:
  struct Shown {
    bool save;
    WindowHandle owner;
    std::string filterName;
    std::string filterPattern;
    std::string defaultExtension;
  };

  // The user's next answer: a confirmed path, or nothing to cancel. A dialog
  // shown with no scripted answer is cancelled.
  void scriptAnswer(std::optional<std::string> path) { answers_.push_back(std::move(path)); }
  const std::vector<Shown>& shown() const { return shown_; }

  std::optional<std::string> chooseFileToOpen(const FileDialogRequest& request) override;
  std::optional<std::string> chooseFileToSave(const FileDialogRequest& request) override;

 private:
  std::optional<std::string> answer(bool save, const FileDialogRequest& request);

  std::deque<std::optional<std::string>> answers_;
  std::vector<Shown> shown_;
};
