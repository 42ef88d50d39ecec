#include "panel/ui_ex.h"
#include "platform/virtual_keys.h"
#include "platform/window_messages.h"
#include "resources/resources.h"
#include "sensor/sensor_link.h"

void UIEx::onTrayNotify(WParam wParam, LParam lParam) {
  if (wParam != static_cast<WParam>(kMainTrayIconId)) {
    return;
  }
  if (lParam == kMessageLeftButtonDown) {
    showMainWindow();
  } else if (lParam == kMessageRightButtonDown) {
    // The menu hands its choice back to onCommand.
    letGoOfWhatWalkingHolds();
    platform_.menu.track(trayMenu(trayMenuState ? trayMenuState() : TrayMenuState{}),
                         platform_.windows.cursorPosition(), handle);
  }
}

// Closing only hides the window; the program goes on in the tray. Where no tray shows the icon
// a hidden window could never come back, so closing ends the program as the menu's exit does.
void UIEx::onClose() {
  if (!platform_.tray.isShown()) {
    onCommand(kCommandExit, 0);
    return;
  }
  platform_.windows.showWindow(handle, kShowHide);
  shown = false;
}

void UIEx::onMouseWheel(WParam) {}

// Enter re-zeroes the sensors; any key pressed while Enter is held does too. G opens the
// graph.
void UIEx::onKeyDown(WParam wParam, LParam lParam) {
  if (platform_.windows.isKeyDown(virtual_key::kEnter)) {
    link_.captureZero();
  }
  if (wParam == virtual_key::kG) {
    onCommand(kCommandGraph, lParam);
  }
}

void UIEx::showMainWindow() {
  platform_.windows.showWindow(handle, kShowShow);
  shown = true;
}
