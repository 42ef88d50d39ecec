#pragma once

#include "platform/fake/fake_autostart.h"
#include "platform/fake/fake_datagram.h"
#include "platform/fake/fake_display.h"
#include "platform/fake/fake_file_dialogs.h"
#include "platform/fake/fake_focus_watch.h"
#include "platform/fake/fake_folder_watch.h"
#include "platform/fake/fake_input_injector.h"
#include "platform/fake/fake_instance_guard.h"
#include "platform/fake/fake_message_box.h"
#include "platform/fake/fake_osc_sender.h"
#include "platform/fake/fake_popup_menu.h"
#include "platform/fake/fake_serial.h"
#include "platform/fake/fake_session_events.h"
#include "platform/fake/fake_sleeper.h"
#include "platform/fake/fake_tray_icon.h"
#include "platform/fake/fake_virtual_input.h"
#include "platform/fake/fake_watchdog.h"
#include "platform/platform.h"
#include "platform/windowing/drawn_window_system.h"

// Every platform service as a fake, on the drawn window system over a
// recording display: the whole application runs on it without a desktop.
struct PlatformFake {
  explicit PlatformFake(Size screen = {1920, 1080}) : display(screen) {}

  DisplayFake display;
  DrawnWindowSystem windows{display};
  TrayIconFake tray;
  PopupMenuFake menu{windows};
  MessageBoxFake messageBox;
  FileDialogsFake fileDialogs;
  SerialPortFake serialPort;
  DatagramSenderFake datagrams;
  InputInjectorFake input;
  InstanceGuardFake instanceGuard;
  SleeperFake sleeper;
  SessionEventsFake session;
  OscSenderFake osc;
  WatchdogFake watchdog;
  VirtualInputFake virtualInput;
  FocusWatchFake focus;
  AutostartFake autostart;
  FolderWatchFake folders;

  Platform platform() {
    return {windows,   tray,         menu,          messageBox, fileDialogs, serialPort,
            datagrams, input,        instanceGuard, sleeper,    session,     osc,
            watchdog,  virtualInput, focus,         autostart,  folders};
  }
};
