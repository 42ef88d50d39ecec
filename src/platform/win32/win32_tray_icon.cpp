#include "platform/win32/win32_tray_icon.h"

#include <windows.h>
// The shell header needs the types of windows.h first.
#include <shellapi.h>

#include <algorithm>

#include "platform/win32/win32_handle.h"
#include "platform/win32/win32_text.h"
#include "platform/window_messages.h"

namespace {

// Copies `tip` into the record, cut to its field, which keeps its terminating NUL.
void storeTip(NOTIFYICONDATAW& record, const std::string& tip) {
  const std::wstring wideTip = widenUtf8(tip);
  const std::size_t length = std::min(wideTip.size(), std::size(record.szTip) - 1);
  std::copy_n(wideTip.begin(), length, record.szTip);
}

NOTIFYICONDATAW iconRecord(WindowHandle window, int iconId) {
  NOTIFYICONDATAW record{};
  // The complete record, not one of the older, shorter layouts.
  record.cbSize = sizeof record;
  record.hWnd = toHwnd(window);
  record.uID = static_cast<UINT>(iconId);
  return record;
}

}  // namespace

void TrayIconWin32::add(WindowHandle window, int iconId, int iconResource, std::string_view tip) {
  icon_ = Icon{window, iconId, iconResource, std::string(tip)};
  addIcon(*icon_);
}

void TrayIconWin32::setTip(std::string_view tip) {
  if (!icon_) {
    return;
  }
  icon_->tip = tip;
  NOTIFYICONDATAW record = iconRecord(icon_->window, icon_->iconId);
  record.uFlags = NIF_TIP;
  storeTip(record, icon_->tip);
  Shell_NotifyIconW(NIM_MODIFY, &record);
}

void TrayIconWin32::addIcon(const Icon& icon) {
  NOTIFYICONDATAW record = iconRecord(icon.window, icon.iconId);
  record.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  record.uCallbackMessage = kMessageTrayNotify;
  record.hIcon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(icon.iconResource));
  storeTip(record, icon.tip);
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
