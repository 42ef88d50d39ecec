#include "platform/win32/win32_sleeper.h"

#include <windows.h>

void SleeperWin32::sleepMilliseconds(int milliseconds) {
  Sleep(static_cast<DWORD>(milliseconds < 0 ? 0 : milliseconds));
}

std::int64_t SleeperWin32::nowMilliseconds() {
  return static_cast<std::int64_t>(GetTickCount64());
}
