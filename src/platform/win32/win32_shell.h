#pragma once

#include <optional>
#include <string>

#include "platform/file_dialogs.h"
#include "platform/message_box.h"
#include "platform/modal_work.h"
#include "platform/popup_menu.h"
#include "platform/tray_icon.h"

// The desktop shell's parts the program uses: the notification-area icon, the tray menu, the
// message box and the standard file dialogs. Resources come from the program's own module.

// Shell_NotifyIconW with the complete record; clicks come back as kMessageTrayNotify. The icon
// is added again when the taskbar is re-created (Explorer restarted), which forgets every icon.
class TrayIconWin32 final : public TrayIcon {
 public:
  void add(WindowHandle window, int iconId, int iconResource, std::string_view tip) override;
  void remove(WindowHandle window, int iconId) override;
  bool isShown() const override { return shown_; }

  // The taskbar was re-created: adds the icon again, if there is one.
  void taskbarCreated();

 private:
  struct Icon {
    WindowHandle window;
    int iconId;
    int iconResource;
    std::string tip;
  };
  void addIcon(const Icon& icon);

  std::optional<Icon> icon_;
  bool shown_ = false;
};

// The first submenu of a menu resource, tracked at a screen point; the system posts the chosen
// command to the owner. The owner is made the foreground window first, so a click elsewhere or
// Escape closes the menu.
// While it is open the program's passes go on (`work`), and a request to end closes it.
class PopupMenuWin32 final : public PopupMenu {
 public:
  explicit PopupMenuWin32(ModalWork& work) : work_(work) {}
  void track(int menuResource, Point screen, WindowHandle owner) override;

 private:
  ModalWork& work_;
};

class MessageBoxWin32 final : public MessageBoxDialog {
 public:
  void show(std::string_view text, std::string_view caption) override;
};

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
