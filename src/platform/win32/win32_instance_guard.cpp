#include "platform/win32/win32_instance_guard.h"

#include <windows.h>

#include "platform/win32/win32_text.h"

bool InstanceGuardWin32::acquire() {
  if (mutex_ != nullptr) {
    return true;
  }
  const std::wstring name = widenUtf8(name_);
  HANDLE mutex = CreateMutexW(nullptr, TRUE, name.c_str());
  if (mutex == nullptr) {
    reportWin32Failure("cannot create the single-instance mutex", GetLastError());
    return true;
  }
  // Another copy made the mutex first: this handle opened the existing one.
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(mutex);
    // The starting program may give the foreground away; the holder takes it when it shows.
    AllowSetForegroundWindow(ASFW_ANY);
    PostMessageW(HWND_BROADCAST, showRequestMessage(), 0, 0);
    return false;
  }
  mutex_ = mutex;
  return true;
}

void InstanceGuardWin32::release() {
  if (mutex_ != nullptr) {
    ReleaseMutex(mutex_);
    CloseHandle(mutex_);
    mutex_ = nullptr;
  }
}

unsigned InstanceGuardWin32::showRequestMessage() const {
  return RegisterWindowMessageW(widenUtf8(name_ + "-ShowWindow").c_str());
}
