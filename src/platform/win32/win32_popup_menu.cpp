#include "platform/win32/win32_popup_menu.h"

#include <windows.h>

#include "platform/win32/win32_handle.h"
#include "platform/win32/win32_modal_passes.h"
#include "platform/win32/win32_text.h"

namespace {

// A popup menu holding `items`, submenus included; null when the system refuses one. Destroying
// the returned menu destroys its submenus too.
HMENU buildMenu(const std::vector<MenuItem>& items) {
  HMENU menu = CreatePopupMenu();
  if (menu == nullptr) {
    return nullptr;
  }
  for (const MenuItem& item : items) {
    const std::wstring text = widenUtf8(item.text);
    const UINT checked = item.checked ? MF_CHECKED : MF_UNCHECKED;
    bool appended = false;
    if (!item.submenu.empty()) {
      HMENU submenu = buildMenu(item.submenu);
      appended =
          submenu != nullptr && AppendMenuW(menu, MF_STRING | MF_POPUP,
                                            reinterpret_cast<UINT_PTR>(submenu), text.c_str());
      if (!appended && submenu != nullptr) {
        DestroyMenu(submenu);
      }
    } else {
      appended = AppendMenuW(menu, MF_STRING | checked, item.command, text.c_str());
    }
    if (!appended) {
      DestroyMenu(menu);
      return nullptr;
    }
  }
  return menu;
}

}  // namespace

void PopupMenuWin32::track(const std::vector<MenuItem>& items, Point screen, WindowHandle owner) {
  HMENU menu = buildMenu(items);
  if (menu == nullptr) {
    reportWin32Failure("cannot build the tray menu", GetLastError());
    return;
  }
  // A menu whose owner is not the foreground window stays open on a click elsewhere and on
  // Escape. The message posted afterwards lets the menu close properly when the owner gets the
  // focus again.
  SetForegroundWindow(toHwnd(owner));
  const ModalPassesWin32 passes(work_, [] { EndMenu(); });
  // Flags 0: left-aligned at the point, chosen with the left button, the command posted to the
  // owner as a command message.
  TrackPopupMenu(menu, 0, screen.x, screen.y, 0, toHwnd(owner), nullptr);
  PostMessageW(toHwnd(owner), WM_NULL, 0, 0);
  DestroyMenu(menu);
}
