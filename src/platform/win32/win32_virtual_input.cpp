#include "platform/win32/win32_virtual_input.h"

#include <cstdio>

void VirtualInputWin32::routeKeys(InputBackend backend) {
  if (backend == InputBackend::kUinput) {
    std::fputs("win32: uinput is Linux's; the keys go through SendInput\n", stderr);
  }
}

Gamepad* VirtualInputWin32::openGamepad() {
  std::fputs(
      "win32: no virtual gamepad on Windows (README, \"Keys and gamepad through uinput\"); "
      "running on without it\n",
      stderr);
  return nullptr;
}
