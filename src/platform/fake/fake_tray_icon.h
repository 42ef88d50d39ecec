#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/tray_icon.h"

// Records the icons the program shows in the tray as data.
class TrayIconFake final : public TrayIcon {
 public:
  struct Icon {
    WindowHandle window;
    int iconId;
    int iconResource;
    std::string tip;
  };

  void add(WindowHandle window, int iconId, int iconResource, std::string_view tip) override;
  void setTip(std::string_view tip) override;
  void remove(WindowHandle window, int iconId) override;
  bool isShown() const override { return trayRuns_ && !icons_.empty(); }

  // Whether the desktop has a tray to show icons in; it has one unless told otherwise.
  void setTrayRuns(bool runs) { trayRuns_ = runs; }
  // The icons shown now, in the order they were added.
  const std::vector<Icon>& icons() const { return icons_; }
  // Every add and remove, as "add <id>" / "remove <id>", in call order.
  const std::vector<std::string>& calls() const { return calls_; }

 private:
  std::vector<Icon> icons_;
  std::vector<std::string> calls_;
  bool trayRuns_ = true;
};
