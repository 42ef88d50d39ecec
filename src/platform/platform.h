#pragma once

#include "platform/autostart.h"
#include "platform/datagram_sender.h"
#include "platform/file_dialogs.h"
#include "platform/focus_watch.h"
#include "platform/folder_watch.h"
#include "platform/input_injector.h"
#include "platform/instance_guard.h"
#include "platform/message_box.h"
#include "platform/osc_sender.h"
#include "platform/popup_menu.h"
#include "platform/serial_port.h"
#include "platform/session_events.h"
#include "platform/sleeper.h"
#include "platform/tray_icon.h"
#include "platform/virtual_input.h"
#include "platform/watchdog.h"
#include "platform/window_system.h"

// The operating system services the application uses, as one set. Each
// backend (Linux, Windows, the tests' fake) builds one and hands it to the
// application by reference; the services outlive the application, and the
// serial port lives until the process ends (the reader thread of a device
// still connected keeps using it).
struct Platform {
  WindowSystem& windows;
  TrayIcon& tray;
  PopupMenu& menu;
  MessageBoxDialog& messageBox;
  FileDialogs& fileDialogs;
  SerialPort& serialPort;
  DatagramSender& datagrams;
  InputInjector& input;
  InstanceGuard& instanceGuard;
  Sleeper& sleeper;
  SessionEvents& session;
  OscSender& osc;
  Watchdog& watchdog;
  VirtualInput& virtualInput;
  FocusWatch& focus;
  Autostart& autostart;
  FolderWatch& folders;
};
