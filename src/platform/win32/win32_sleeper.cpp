#include "platform/win32/win32_sleeper.h"

#include <windows.h>

void SleeperWin32::sleepMilliseconds(int milliseconds) {
  Sleep(static_cast<DWORD>(milliseconds < 0 ? 0 : milliseconds));
}

// The performance counter, not the tick count: the tick count moves in system ticks (15.6 ms on
// many machines), which a 1 ms pass would see standing still for a dozen passes.
std::int64_t SleeperWin32::counterMilliseconds() {
  static const std::int64_t countsPerSecond = [] {
    LARGE_INTEGER frequency{};
    QueryPerformanceFrequency(&frequency);
    return static_cast<std::int64_t>(frequency.QuadPart);
  }();
  LARGE_INTEGER count{};
  QueryPerformanceCounter(&count);
  // Whole seconds and the rest apart, so that the product cannot overflow.
  const std::int64_t counts = count.QuadPart;
  return counts / countsPerSecond * 1000 + counts % countsPerSecond * 1000 / countsPerSecond;
}
