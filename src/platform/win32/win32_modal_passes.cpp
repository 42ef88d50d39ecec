#include "platform/win32/win32_modal_passes.h"

#include <windows.h>

#include <iterator>
#include <string_view>

namespace {

ModalPassesWin32* active = nullptr;

}  // namespace

ModalPassesWin32::ModalPassesWin32(ModalWork& work, void (*close)()) : work_(work), close_(close) {
  active = this;
  timer_ = SetTimer(nullptr, 0, USER_TIMER_MINIMUM, [](HWND, UINT, UINT_PTR, DWORD) { tick(); });
}

ModalPassesWin32::~ModalPassesWin32() {
  KillTimer(nullptr, static_cast<UINT_PTR>(timer_));
  active = nullptr;
}

void ModalPassesWin32::tick() {
  if (active == nullptr) {
    return;
  }
  active->work_.runPass();
  if (active->work_.endPending()) {
    active->close_();
  }
}

void ModalPassesWin32::cancelDialogs() {
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND window, LPARAM) -> BOOL {
        wchar_t className[16] = {};
        GetClassNameW(window, className, static_cast<int>(std::size(className)));
        if (std::wstring_view(className) == L"#32770") {
          PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
        }
        return TRUE;
      },
      0);
}
