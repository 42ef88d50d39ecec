#include "platform/win32/win32_focus_watch.h"

#include <windows.h>

#include <string>
#include <utility>

#include "platform/win32/win32_text.h"

namespace {

// The hook's callback carries no context of ours; there is one watch per process.
FocusWatchWin32* watching = nullptr;

void CALLBACK onForeground(HWINEVENTHOOK, DWORD, HWND window, LONG object, LONG, DWORD, DWORD) {
  if (watching != nullptr && window != nullptr && object == OBJID_WINDOW) {
    watching->foregroundChanged(window);
  }
}

void CALLBACK onLookTimer(HWND, UINT, UINT_PTR, DWORD) {
  if (watching != nullptr) {
    watching->lookAtForeground();
  }
}

// Often enough that a switch is taken within the tenth of a second a game's first keys allow.
constexpr UINT kLookIntervalMs = 100;

std::string baseName(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file name of the image of process `pid`; empty when the system does not tell us (a
// process of a more privileged user).
std::string imageNameOf(DWORD pid) {
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (process == nullptr) {
    return {};
  }
  wchar_t path[MAX_PATH * 4];
  DWORD length = static_cast<DWORD>(std::size(path));
  std::string name;
  if (QueryFullProcessImageNameW(process, 0, path, &length) != FALSE) {
    name = baseName(narrowToUtf8(std::wstring_view(path, length)));
  }
  CloseHandle(process);
  return name;
}

}  // namespace

FocusWatchWin32::~FocusWatchWin32() {
  unhook();
}

void FocusWatchWin32::listen(std::function<void(const FocusedWindow&)> changed) {
  changed_ = std::move(changed);
  if (!changed_) {
    unhook();
    return;
  }
  if (hook_ != nullptr || timer_ != 0) {
    return;
  }
  watching = this;
  hook_ = SetWinEventHook(EVENT_SYSTEM_FOREGROUND, EVENT_SYSTEM_FOREGROUND, nullptr, onForeground,
                          0, 0, WINEVENT_OUTOFCONTEXT);
  if (hook_ == nullptr) {
    reportWin32Failure("cannot follow the foreground window", GetLastError());
  }
  timer_ = SetTimer(nullptr, 0, kLookIntervalMs, onLookTimer);
}

void FocusWatchWin32::lookAtForeground() {
  const HWND window = GetForegroundWindow();
  if (window != nullptr && window != lastTold_) {
    foregroundChanged(window);
  }
}

void FocusWatchWin32::foregroundChanged(void* handle) {
  if (!changed_) {
    return;
  }
  const HWND window = static_cast<HWND>(handle);
  lastTold_ = window;
  FocusedWindow focused;
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  focused.ours = pid == GetCurrentProcessId();
  focused.exe = imageNameOf(pid);
  wchar_t text[512];
  const int classLength = GetClassNameW(window, text, static_cast<int>(std::size(text)));
  focused.windowClass = narrowToUtf8(std::wstring_view(text, classLength > 0 ? classLength : 0));
  const int titleLength = GetWindowTextW(window, text, static_cast<int>(std::size(text)));
  focused.title = narrowToUtf8(std::wstring_view(text, titleLength > 0 ? titleLength : 0));
  changed_(focused);
}

void FocusWatchWin32::unhook() {
  if (hook_ != nullptr) {
    UnhookWinEvent(static_cast<HWINEVENTHOOK>(hook_));
    hook_ = nullptr;
  }
  if (timer_ != 0) {
    KillTimer(nullptr, timer_);
    timer_ = 0;
  }
  if (watching == this) {
    watching = nullptr;
  }
}
