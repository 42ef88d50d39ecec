#include "platform/fake/fake_file_dialogs.h"

#include <utility>

std::optional<std::string> FileDialogsFake::chooseFileToOpen(const FileDialogRequest& request) {
  return answer(false, request);
}

std::optional<std::string> FileDialogsFake::chooseFileToSave(const FileDialogRequest& request) {
  return answer(true, request);
}

std::optional<std::string> FileDialogsFake::answer(bool save, const FileDialogRequest& request) {
  shown_.push_back({save, request.owner, std::string(request.filterName),
                    std::string(request.filterPattern), std::string(request.defaultExtension)});
  if (answers_.empty()) {
    return std::nullopt;
  }
  std::optional<std::string> path = std::move(answers_.front());
  answers_.pop_front();
  return path;
}
