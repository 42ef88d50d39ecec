#include "platform/win32/win32_virtual_input.h"

#include "platform/win32/win32_text.h"

void VirtualInputWin32::routeKeys(InputBackend backend) {
  if (backend == InputBackend::kUinput) {
    reportWin32("uinput is Linux's; the keys go through SendInput");
  }
}

Gamepad* VirtualInputWin32::openGamepad() {
  reportWin32(
      "no virtual gamepad on Windows (README, \"Keys and gamepad through uinput\"); running on "
      "without it");
  return nullptr;
}
