#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/tray_icon.h"

// Shell_NotifyIconW with the complete record; clicks come back as kMessageTrayNotify. The icon
// is added again when the taskbar is re-created (Explorer restarted), which forgets every icon.
class TrayIconWin32 final : public TrayIcon {
 public:
  void add(WindowHandle window, int iconId, int iconResource, std::string_view tip) override;
  void setTip(std::string_view tip) override;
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
