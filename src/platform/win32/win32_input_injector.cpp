#include "platform/win32/win32_input_injector.h"

#include <windows.h>

namespace {

unsigned sendInputs(unsigned count, INPUT* inputs, int size) {
  return SendInput(count, inputs, size);
}

}  // namespace

InputInjectorWin32::InputInjectorWin32() : send_(sendInputs) {}

std::uint16_t InputInjectorWin32::scanCodeOf(std::uint16_t virtualKey) {
  return static_cast<std::uint16_t>(MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC));
}

void InputInjectorWin32::sendKey(const KeyInput& input) {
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
