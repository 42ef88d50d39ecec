#include "platform/linux/linux_platform.h"

#include "platform/x11/x11_report.h"

std::unique_ptr<PlatformLinux> PlatformLinux::open() {
  std::unique_ptr<DisplayX11> display = DisplayX11::open();
  if (!display) {
    return nullptr;
  }
  return std::unique_ptr<PlatformLinux>(new PlatformLinux(std::move(display)));
}

PlatformLinux::PlatformLinux(std::unique_ptr<DisplayX11> display)
    : display_(std::move(display)),
      windows_(*display_),
      tray_(*display_),
      menu_(*display_),
      messageBox_(*display_),
      // The dialogs run their own loop; our windows keep repainting from it, and the dialog is
      // kept above the window that opened it.
      fileDialogs_([this](WindowHandle window) { return display_->nativeWindowOf(window); },
                   [this] { display_->pollEvents(); }, handleX11ProtocolError),
      input_(display_->connection()) {
  display_->attach(windows_);
}

Platform PlatformLinux::platform() {
  return {windows_,   tray_,  menu_,          messageBox_, fileDialogs_, serialPort_,
          datagrams_, input_, instanceGuard_, sleeper_,    osc_};
}
