#include "platform/fake/fake_shell.h"

#include <algorithm>
#include <utility>

#include "platform/window_messages.h"

void FakeTrayIcon::add(WindowHandle window, int iconId, int iconResource, std::string_view tip) {
  icons_.push_back({window, iconId, iconResource, std::string(tip)});
  calls_.push_back("add " + std::to_string(iconId));
}

void FakeTrayIcon::remove(WindowHandle window, int iconId) {
  std::erase_if(icons_,
                [&](const Icon& icon) { return icon.window == window && icon.iconId == iconId; });
  calls_.push_back("remove " + std::to_string(iconId));
}

void FakePopupMenu::track(int menuResource, Point screen, WindowHandle owner) {
  shown_.push_back({menuResource, screen, owner});
  if (whileOpen_) {
    std::exchange(whileOpen_, nullptr)();
  }
  std::optional<std::uint32_t> choice;
  if (!choices_.empty()) {
    choice = choices_.front();
    choices_.pop_front();
  }
  // A request to end closes the menu as if dismissed.
  if (choice && !windows_.modalWork().endPending()) {
    windows_.postMessage(owner, kMessageCommand, *choice, 0);
  }
}

void FakeMessageBox::show(std::string_view text, std::string_view caption) {
  shown_.emplace_back(std::string(text), std::string(caption));
}

std::optional<std::string> FakeFileDialogs::chooseFileToOpen(const FileDialogRequest& request) {
  return answer(false, request);
}

std::optional<std::string> FakeFileDialogs::chooseFileToSave(const FileDialogRequest& request) {
  return answer(true, request);
}

std::optional<std::string> FakeFileDialogs::answer(bool save, const FileDialogRequest& request) {
  shown_.push_back({save, request.owner, std::string(request.filterName),
                    std::string(request.filterPattern), std::string(request.defaultExtension)});
  if (answers_.empty()) {
    return std::nullopt;
  }
  std::optional<std::string> path = std::move(answers_.front());
  answers_.pop_front();
  return path;
}

bool FakeInstanceGuard::acquire() {
  held_ = !heldElsewhere_;
  return held_;
}
