#include "platform/linux/linux_virtual_input.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "common/report_line.h"

namespace {

bool waylandSession() {
  const char* display = std::getenv("WAYLAND_DISPLAY");
  return display != nullptr && *display != '\0';
}

bool uinputWritable() {
  return ::access("/dev/uinput", W_OK) == 0;
}

}  // namespace

void VirtualInputLinux::routeKeys(InputBackend backend) {
  if (backend == InputBackend::kX11) {
    return;
  }
  if (backend == InputBackend::kAuto) {
    if (!waylandSession()) {
      return;
    }
    if (!uinputWritable()) {
      reportLine("uinput",
                 "keys go through X11 and reach only X11 programs on this Wayland session: "
                 "/dev/uinput is not writable (README, \"Keys and gamepad through uinput\")");
      return;
    }
  }
  std::string error;
  keyboard_ = InputInjectorUinput::create(error);
  if (!keyboard_) {
    reportLine("uinput",
               "no virtual keyboard (" + error +
                   "); keys go through X11 (README, \"Keys and gamepad through uinput\")");
    return;
  }
  router_.useVirtualDevices(keyboard_.get());
}

Gamepad* VirtualInputLinux::openGamepad() {
  std::string error;
  pad_ = GamepadUinput::create(error);
  if (!pad_) {
    reportLine("uinput",
               "no virtual gamepad (" + error +
                   "); running on without it (README, \"Keys and gamepad through uinput\")");
    return nullptr;
  }
  held_.attachGamepad(pad_.get());
  return &held_.gamepad();
}

// The keyboard stays in the router (the watchdog may still let go through it); only its devices
// go.
void VirtualInputLinux::close() {
  if (pad_) {
    held_.attachGamepad(nullptr);
    pad_->destroy();
  }
  if (keyboard_) {
    keyboard_->destroy();
  }
}
