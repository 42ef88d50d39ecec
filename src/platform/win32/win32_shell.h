#pragma once

#include <optional>
#include <string>

#include "platform/file_dialogs.h"
#include "platform/message_box.h"
#include "platform/popup_menu.h"
#include "platform/tray_icon.h"

// The desktop shell's parts the program uses: the notification-area icon, the tray menu, the
// message box and the standard file dialogs. Resources come from the program's own module.

// Shell_NotifyIconW with the complete record; clicks come back as kMessageTrayNotify.
class TrayIconWin32 final : public TrayIcon {
 public:
  void add(WindowHandle window, int iconId, int iconResource, std::string_view tip) override;
  void remove(WindowHandle window, int iconId) override;
};

// The first submenu of a menu resource, tracked at a screen point; the system posts the chosen
// command to the owner.
class PopupMenuWin32 final : public PopupMenu {
 public:
  void track(int menuResource, Point screen, WindowHandle owner) override;
};

class MessageBoxWin32 final : public MessageBoxDialog {
 public:
  void show(std::string_view text, std::string_view caption) override;
};

// The common open and save dialogs with a 260-character name buffer.
class FileDialogsWin32 final : public FileDialogs {
 public:
  std::optional<std::string> chooseFileToOpen(const FileDialogRequest& request) override;
  std::optional<std::string> chooseFileToSave(const FileDialogRequest& request) override;
};
