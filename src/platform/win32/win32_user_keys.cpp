#include "platform/win32/win32_user_keys.h"

#include <windows.h>

#include <array>
#include <cassert>
#include <string>

#include "platform/virtual_keys.h"
#include "platform/win32/win32_text.h"

namespace {

// Written by the hook and read by holds(), both on the thread that installed the hook.
std::array<bool, 256> userKeyDown{};
bool installed = false;

LRESULT CALLBACK recordUserKey(int code, WPARAM message, LPARAM data) {
  if (code == HC_ACTION) {
    const auto* event = reinterpret_cast<const KBDLLHOOKSTRUCT*>(data);
    if ((event->flags & LLKHF_INJECTED) == 0 && event->vkCode < userKeyDown.size()) {
      userKeyDown[event->vkCode] = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
    }
  }
  return CallNextHookEx(nullptr, code, message, data);
}

bool down(std::uint16_t virtualKey) {
  return virtualKey < userKeyDown.size() && userKeyDown[virtualKey];
}

}  // namespace

UserKeysWin32::UserKeysWin32() {
  assert(!installed && "one UserKeysWin32 at a time");
  userKeyDown = {};
  hook_ = SetWindowsHookExW(WH_KEYBOARD_LL, recordUserKey, GetModuleHandleW(nullptr), 0);
  installed = hook_ != nullptr;
  if (hook_ == nullptr) {
    reportWin32("no keyboard hook (error " + std::to_string(GetLastError()) +
                "); keys the user holds are told by the key state");
  }
}

UserKeysWin32::~UserKeysWin32() {
  if (hook_ != nullptr) {
    UnhookWindowsHookEx(static_cast<HHOOK>(hook_));
    installed = false;
  }
}

bool UserKeysWin32::holds(std::uint16_t virtualKey) const {
  // The hook sees the key of each hand, never the generic code.
  switch (virtualKey) {
    case virtual_key::kShift:
      return down(virtual_key::kLeftShift) || down(virtual_key::kRightShift);
    case virtual_key::kControl:
      return down(virtual_key::kLeftControl) || down(virtual_key::kRightControl);
    case virtual_key::kAlt:
      return down(virtual_key::kLeftAlt) || down(virtual_key::kRightAlt);
    default:
      return down(virtualKey);
  }
}
