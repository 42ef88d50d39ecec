#pragma once

#include <windows.h>

#include <cstdint>

#include "platform/window_system.h"

// A window of the window system is its HWND's value.
inline HWND toHwnd(WindowHandle window) {
  return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(window));
}

inline WindowHandle toHandle(HWND window) {
  return WindowHandle{reinterpret_cast<std::uintptr_t>(window)};
}
