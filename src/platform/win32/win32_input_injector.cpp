#include "platform/win32/win32_input_injector.h"

#include <windows.h>

#include <algorithm>

namespace {

unsigned sendInputs(unsigned count, INPUT* inputs, int size) {
  return SendInput(count, inputs, size);
}

// The keyboard settings' scales: delay 0 to 3 is about 250 ms to 1 s, speed 0 to 31 about 2.5 to
// 30 repeats a second, both in even steps.
constexpr int kMaxKeyboardDelay = 3;
constexpr std::int64_t kKeyboardDelayStepMs = 250;
constexpr DWORD kMaxKeyboardSpeed = 31;
constexpr double kSlowestRepeatsPerSecond = 2.5;
constexpr double kFastestRepeatsPerSecond = 30.0;

}  // namespace

InputInjectorWin32::InputInjectorWin32() : send_(sendInputs) {}

InputInjectorWin32::InputInjectorWin32(const UserKeysWin32& userKeys)
    : send_(sendInputs), userKeys_(&userKeys) {}

std::uint16_t InputInjectorWin32::scanCodeOf(std::uint16_t virtualKey) {
  return static_cast<std::uint16_t>(MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC));
}

// Settings that cannot be read count as the system's defaults (delay 1, speed 31).
std::optional<KeyRepeat> InputInjectorWin32::keyRepeat() {
  int delay = 1;
  DWORD speed = kMaxKeyboardSpeed;
  SystemParametersInfoW(SPI_GETKEYBOARDDELAY, 0, &delay, 0);
  SystemParametersInfoW(SPI_GETKEYBOARDSPEED, 0, &speed, 0);
  delay = std::clamp(delay, 0, kMaxKeyboardDelay);
  speed = std::min(speed, kMaxKeyboardSpeed);
  const double repeatsPerSecond =
      kSlowestRepeatsPerSecond +
      (kFastestRepeatsPerSecond - kSlowestRepeatsPerSecond) * speed / kMaxKeyboardSpeed;
  return KeyRepeat{.delayMs = kKeyboardDelayStepMs * (delay + 1),
                   .intervalMs = static_cast<std::int64_t>(1000.0 / repeatsPerSecond + 0.5)};
}

bool InputInjectorWin32::userHoldsKey(std::uint16_t virtualKey) {
  if (userKeys_ != nullptr && userKeys_->watching()) {
    return userKeys_->holds(virtualKey);
  }
  if (virtualKey >= pressed_.size() || pressed_[virtualKey]) {
    return false;
  }
  // The top bit, the sign, is set while the key is down.
  return GetAsyncKeyState(virtualKey) < 0;
}

void InputInjectorWin32::sendKey(const KeyInput& input) {
  if (input.virtualKey < pressed_.size()) {
    pressed_[input.virtualKey] = (input.flags & KEYEVENTF_KEYUP) == 0;
  }
  INPUT record{};
  record.type = INPUT_KEYBOARD;
  record.ki.wVk = input.virtualKey;
  record.ki.wScan = input.scanCode;
  record.ki.dwFlags = input.flags;
  send_(1, &record, sizeof record);
}

void InputInjectorWin32::sendMouse(const MouseInput& input) {
  INPUT record{};
  record.type = INPUT_MOUSE;
  record.mi.dx = input.dx;
  record.mi.dy = input.dy;
  record.mi.dwFlags = input.flags;
  send_(1, &record, sizeof record);
}
