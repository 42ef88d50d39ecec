#pragma once

#include "platform/held_outputs_record.h"
#include "platform/platform.h"
#include "platform/win32/win32_autostart.h"
#include "platform/win32/win32_datagram.h"
#include "platform/win32/win32_file_dialogs.h"
#include "platform/win32/win32_focus_watch.h"
#include "platform/win32/win32_folder_watch.h"
#include "platform/win32/win32_guardian.h"
#include "platform/win32/win32_input_injector.h"
#include "platform/win32/win32_instance_guard.h"
#include "platform/win32/win32_message_box.h"
#include "platform/win32/win32_osc_sender.h"
#include "platform/win32/win32_popup_menu.h"
#include "platform/win32/win32_serial.h"
#include "platform/win32/win32_session_events.h"
#include "platform/win32/win32_sleeper.h"
#include "platform/win32/win32_tray_icon.h"
#include "platform/win32/win32_virtual_input.h"
#include "platform/win32/win32_watchdog.h"
#include "platform/win32/win32_window.h"

// Every platform service of Windows, owned together for the whole run.
struct PlatformWin32 {
  PlatformWin32() {
    held.onChange([this](const HeldOutputs& now) { guardian.tell(now); });
  }

  // First, while nothing is open that the guardian could inherit.
  GuardianWin32 guardian;
  WindowSystemWin32 windows;
  TrayIconWin32 tray;
  PopupMenuWin32 menu{windows.modalWork()};
  MessageBoxWin32 messageBox;
  FileDialogsWin32 fileDialogs{windows.modalWork()};
  SerialPortWin32 serialPort;
  DatagramSenderWin32 datagrams;
  // Made here, on the main loop's thread, whose messages run its keyboard hook.
  UserKeysWin32 userKeys;
  InputInjectorWin32 input{userKeys};
  InstanceGuardWin32 instanceGuard;
  SleeperWin32 sleeper;
  SessionEventsWin32 session{windows, tray, instanceGuard};
  OscSenderWin32 osc;
  // The program's input goes through this record, which the watchdog reads and the guardian is
  // told.
  HeldOutputsRecord held{input, osc};
  WatchdogWin32 watchdog{held, guardian};
  VirtualInputWin32 virtualInput;
  FocusWatchWin32 focus;
  AutostartWin32 autostart;
  FolderWatchWin32 folders{windows.wakeSignal()};

  Platform platform() {
    return {windows,   tray,         menu,          messageBox, fileDialogs, serialPort,
            datagrams, held.input(), instanceGuard, sleeper,    session,     held.osc(),
            watchdog,  virtualInput, focus,         autostart,  folders};
  }
};
