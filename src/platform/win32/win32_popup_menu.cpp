#include "platform/win32/win32_popup_menu.h"

#include <windows.h>

#include "platform/win32/win32_handle.h"
#include "platform/win32/win32_modal_passes.h"
#include "platform/win32/win32_text.h"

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
