#include "platform/win32/win32_shell.h"

#include <windows.h>
// The shell and dialog headers need the types of windows.h first.
#include <commdlg.h>
#include <shellapi.h>

#include <algorithm>
#include <iterator>
#include <string_view>

#include "platform/win32/win32_text.h"
#include "platform/window_messages.h"

namespace {

HWND toHwnd(WindowHandle window) {
  return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(window));
}

NOTIFYICONDATAW iconRecord(WindowHandle window, int iconId) {
  NOTIFYICONDATAW record{};
  // The complete record, not one of the older, shorter layouts.
  record.cbSize = sizeof record;
  record.hWnd = toHwnd(window);
  record.uID = static_cast<UINT>(iconId);
  return record;
}

// Runs the program's passes from inside the system's modal loop of a menu or a common dialog,
// which dispatches thread timers to their procedure at the shortest interval the system allows;
// a request to end calls `close`. One at a time, on the main thread.
class ModalPassesWin32 {
 public:
  ModalPassesWin32(ModalWork& work, void (*close)()) : work_(work), close_(close) {
    active_ = this;
    timer_ = SetTimer(nullptr, 0, USER_TIMER_MINIMUM, &ModalPassesWin32::tick);
  }
  ~ModalPassesWin32() {
    KillTimer(nullptr, timer_);
    active_ = nullptr;
  }
  ModalPassesWin32(const ModalPassesWin32&) = delete;
  ModalPassesWin32& operator=(const ModalPassesWin32&) = delete;

 private:
  static void CALLBACK tick(HWND, UINT, UINT_PTR, DWORD) {
    if (active_ == nullptr) {
      return;
    }
    active_->work_.runPass();
    if (active_->work_.endPending()) {
      active_->close_();
    }
  }

  static inline ModalPassesWin32* active_ = nullptr;
  ModalWork& work_;
  void (*close_)();
  UINT_PTR timer_ = 0;
};

// The common dialog and any message box over it answer as if cancelled.
void cancelDialogs() {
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

enum class DialogKind { open, save };

std::optional<std::string> runFileDialog(const FileDialogRequest& request, DialogKind kind,
                                         ModalWork& work) {
  // One filter entry, then the empty entry that ends the list: "name\0pattern\0\0".
  std::wstring filter = widenUtf8(request.filterName);
  filter.push_back(L'\0');
  filter += widenUtf8(request.filterPattern);
  filter.push_back(L'\0');
  filter.push_back(L'\0');
  const std::wstring defaultExtension = widenUtf8(request.defaultExtension);
  wchar_t name[MAX_PATH] = {};

  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = toHwnd(request.owner);
  dialog.lpstrFilter = filter.c_str();
  dialog.lpstrFile = name;
  dialog.nMaxFile = MAX_PATH;
  dialog.lpstrDefExt = defaultExtension.empty() ? nullptr : defaultExtension.c_str();
  BOOL confirmed = FALSE;
  const ModalPassesWin32 passes(work, &cancelDialogs);
  if (kind == DialogKind::open) {
    // A typed name of a missing file would load nothing and reset every setting.
    dialog.Flags = OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
    confirmed = GetOpenFileNameW(&dialog);
  } else {
    dialog.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY;
    confirmed = GetSaveFileNameW(&dialog);
  }
  if (!confirmed) {
    return std::nullopt;
  }
  return narrowToUtf8(name);
}

}  // namespace

void TrayIconWin32::add(WindowHandle window, int iconId, int iconResource, std::string_view tip) {
  icon_ = Icon{window, iconId, iconResource, std::string(tip)};
  addIcon(*icon_);
}

void TrayIconWin32::addIcon(const Icon& icon) {
  NOTIFYICONDATAW record = iconRecord(icon.window, icon.iconId);
  record.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  record.uCallbackMessage = kMessageTrayNotify;
  record.hIcon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(icon.iconResource));
  // The tip is cut to the record's field, which keeps its terminating NUL.
  const std::wstring wideTip = widenUtf8(icon.tip);
  const std::size_t length = std::min(wideTip.size(), std::size(record.szTip) - 1);
  std::copy_n(wideTip.begin(), length, record.szTip);
  shown_ = Shell_NotifyIconW(NIM_ADD, &record) != FALSE;
  if (!shown_) {
    reportWin32("cannot add the tray icon");
  }
}

void TrayIconWin32::remove(WindowHandle window, int iconId) {
  NOTIFYICONDATAW record = iconRecord(window, iconId);
  Shell_NotifyIconW(NIM_DELETE, &record);
  if (icon_ && icon_->window == window && icon_->iconId == iconId) {
    icon_.reset();
    shown_ = false;
  }
}

void TrayIconWin32::taskbarCreated() {
  if (icon_) {
    addIcon(*icon_);
  }
}

void PopupMenuWin32::track(int menuResource, Point screen, WindowHandle owner) {
  HMENU menu = LoadMenuW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(menuResource));
  if (menu == nullptr) {
    reportWin32Failure("cannot load the tray menu", GetLastError());
    return;
  }
  // A menu whose owner is not the foreground window stays open on a click elsewhere and on
  // Escape. The message posted afterwards lets the menu close properly when the owner gets the
  // focus again.
  SetForegroundWindow(toHwnd(owner));
  const ModalPassesWin32 passes(work_, [] { EndMenu(); });
  // Flags 0: left-aligned at the point, chosen with the left button, the command posted to the
  // owner as a command message.
  TrackPopupMenu(GetSubMenu(menu, 0), 0, screen.x, screen.y, 0, toHwnd(owner), nullptr);
  PostMessageW(toHwnd(owner), WM_NULL, 0, 0);
  DestroyMenu(menu);
}

void MessageBoxWin32::show(std::string_view text, std::string_view caption) {
  const std::wstring wideText = widenUtf8(text);
  const std::wstring wideCaption = widenUtf8(caption);
  MessageBoxW(nullptr, wideText.c_str(), wideCaption.c_str(), MB_OK);
}

std::optional<std::string> FileDialogsWin32::chooseFileToOpen(const FileDialogRequest& request) {
  return runFileDialog(request, DialogKind::open, work_);
}

std::optional<std::string> FileDialogsWin32::chooseFileToSave(const FileDialogRequest& request) {
  return runFileDialog(request, DialogKind::save, work_);
}
