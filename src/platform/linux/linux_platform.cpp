#include "platform/linux/linux_platform.h"

#include "platform/posix/posix_timer_slack.h"
#include "platform/x11/x11_report.h"

std::unique_ptr<PlatformLinux> PlatformLinux::open() {
  // The main thread opens the platform; the reader thread it starts later inherits the slack.
  tightenTimerSlack();
  // First, while the process has no other thread and nothing open that the guardian could keep.
  auto guardian = std::make_unique<GuardianLinux>();
  std::unique_ptr<DisplayX11> display = DisplayX11::open();
  if (!display) {
    return nullptr;
  }
  return std::unique_ptr<PlatformLinux>(new PlatformLinux(std::move(guardian), std::move(display)));
}

PlatformLinux::PlatformLinux(std::unique_ptr<GuardianLinux> guardian,
                             std::unique_ptr<DisplayX11> display)
    : guardian_(std::move(guardian)),
      display_(std::move(display)),
      windows_(*display_),
      tray_(*display_),
      menu_(*display_),
      messageBox_(*display_),
      // The dialogs run their own loop; our windows keep repainting from it but take no input,
      // the program's passes go on, and the dialog is kept above the window that opened it.
      fileDialogs_([this](WindowHandle window) { return display_->nativeWindowOf(window); },
                   [this] {
                     display_->pollEventsWithoutInput();
                     windows_.modalWork().runPass();
                     return !windows_.modalWork().endPending();
                   },
                   installX11ErrorHandlers),
      displayInput_(display_->connection(), &display_->serverWatch()) {
  display_->attach(windows_);
  held_.onChange([this](const HeldOutputs& held) {
    // The kernel unplugs the uinput devices when the program ends, however it ends, and the
    // keys held on the virtual keyboard come up with it: the guardian's display connection
    // could not reach them anyway.
    HeldOutputs displayHeld = held;
    displayHeld.padOffCentre = false;
    if (input_.virtualDevices() != nullptr) {
      displayHeld.keys.clear();
      displayHeld.button = false;
    }
    guardian_->tell(displayHeld);
  });
}

Platform PlatformLinux::platform() {
  return {windows_,   tray_,         menu_,          messageBox_, fileDialogs_, serialPort_,
          datagrams_, held_.input(), instanceGuard_, sleeper_,    session_,     held_.osc(),
          watchdog_,  virtualInput_, focus_,         autostart_,  folders_};
}
