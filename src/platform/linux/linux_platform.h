#pragma once

#include <memory>

#include "platform/gtk/gtk_file_dialogs.h"
#include "platform/held_outputs_record.h"
#include "platform/liblo/liblo_osc_sender.h"
#include "platform/linux/linux_autostart.h"
#include "platform/linux/linux_folder_watch.h"
#include "platform/linux/linux_guardian.h"
#include "platform/linux/linux_input_router.h"
#include "platform/linux/linux_session_events.h"
#include "platform/linux/linux_virtual_input.h"
#include "platform/linux/linux_watchdog.h"
#include "platform/platform.h"
#include "platform/posix/posix_datagram.h"
#include "platform/posix/posix_instance_guard.h"
#include "platform/posix/posix_serial.h"
#include "platform/posix/posix_sleeper.h"
#include "platform/windowing/drawn_window_system.h"
#include "platform/x11/x11_display.h"
#include "platform/x11/x11_focus_watch.h"
#include "platform/x11/x11_input_injector.h"
#include "platform/x11/x11_message_box.h"
#include "platform/x11/x11_popup_menu.h"
#include "platform/x11/x11_tray_icon.h"

// Every platform service of the Linux desktop: the drawn window system shown on the X
// server, the XEmbed tray, our own menu and message box, GTK's file dialogs, XTest or uinput
// input, the uinput gamepad and the POSIX serial port, socket, guard and sleep, and the requests
// from outside; a guardian process and a watchdog thread let go of the keys, the VR app and the
// gamepad when the program cannot (the kernel unplugs the uinput devices when the process ends,
// a crash included). Members are
// declared in the order they depend on each other, so they are destroyed in reverse.
class PlatformLinux {
 public:
  // Null when there is no X display (already reported as "x11: cannot open display").
  static std::unique_ptr<PlatformLinux> open();

  Platform platform();

 private:
  PlatformLinux(std::unique_ptr<GuardianLinux> guardian, std::unique_ptr<DisplayX11> display);

  std::unique_ptr<GuardianLinux> guardian_;
  std::unique_ptr<DisplayX11> display_;
  DrawnWindowSystem windows_;
  TrayIconX11 tray_;
  PopupMenuX11 menu_;
  MessageBoxX11 messageBox_;
  FileDialogsGtk fileDialogs_;
  SerialPortPosix serialPort_;
  DatagramSenderPosix datagrams_;
  InputInjectorX11 displayInput_;
  InputRouterLinux input_{displayInput_};
  InstanceGuardPosix instanceGuard_;
  SleeperPosix sleeper_;
  SessionEventsLinux session_{*display_, instanceGuard_};
  OscSenderLiblo osc_;
  // The program's input and OSC go through this record, which the watchdog and the guardian
  // read.
  HeldOutputsRecord held_{input_, osc_};
  VirtualInputLinux virtualInput_{input_, held_};
  WatchdogLinux watchdog_{held_, input_, *guardian_};
  FocusWatchX11 focus_{*display_};
  AutostartLinux autostart_;
  FolderWatchLinux folders_{windows_.wakeSignal()};
};
