#pragma once

#include <string>

#include "platform/autostart.h"

// The desktop session's autostart entry: $XDG_CONFIG_HOME/autostart/veltrad.desktop
// (~/.config when unset), made from the installed desktop entry with the program started in the
// tray. Where none is installed (a build run from its folder) the entry starts this executable.
class AutostartLinux final : public Autostart {
 public:
  AutostartLinux();

  bool isOn() const override;
  void set(bool on) override;

  // The text of the autostart entry made from `installedEntry` (a desktop entry's text, empty
  // when none is installed) for the executable at `executable`.
  static std::string entryText(const std::string& installedEntry, const std::string& executable);

 private:
  std::string path_;
};
