#include "platform/win32/win32_autostart.h"

#include <windows.h>

#include <string>

#include "platform/win32/win32_text.h"

namespace {

constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr wchar_t kValueName[] = L"Veltrad";

// The quoted path keeps a folder with spaces ("C:\Program Files\...") one argument.
std::wstring startCommand() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  return L"\"" + path + L"\" --tray";
}

}  // namespace

bool AutostartWin32::isOn() const {
  return RegGetValueW(HKEY_CURRENT_USER, kRunKey, kValueName, RRF_RT_REG_SZ, nullptr, nullptr,
                      nullptr) == ERROR_SUCCESS;
}

void AutostartWin32::set(bool on) {
  HKEY key = nullptr;
  LSTATUS status = RegCreateKeyExW(HKEY_CURRENT_USER, kRunKey, 0, nullptr, 0, KEY_SET_VALUE,
                                   nullptr, &key, nullptr);
  if (status == ERROR_SUCCESS) {
    if (on) {
      const std::wstring command = startCommand();
      status =
          RegSetValueExW(key, kValueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                         static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)));
    } else {
      status = RegDeleteValueW(key, kValueName);
      if (status == ERROR_FILE_NOT_FOUND) {
        status = ERROR_SUCCESS;
      }
    }
    RegCloseKey(key);
  }
  if (status != ERROR_SUCCESS) {
    reportWin32Failure("cannot change the start with the session",
                       static_cast<unsigned long>(status));
  }
}
