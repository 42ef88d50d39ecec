#pragma once

#include "platform/autostart.h"

// The value "Veltrad" under HKCU\Software\Microsoft\Windows\CurrentVersion\Run: this executable's
// quoted path with --tray.
class AutostartWin32 final : public Autostart {
 public:
  bool isOn() const override;
  void set(bool on) override;
};
