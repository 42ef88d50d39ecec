#pragma once

#include "platform/fake/fake_display.h"
#include "platform/fake/fake_input_injector.h"
#include "platform/fake/fake_osc_sender.h"
#include "platform/fake/fake_serial_port.h"
#include "platform/fake/fake_shell.h"
#include "platform/fake/fake_watchdog.h"
#include "platform/platform.h"
#include "platform/windowing/memory_window_system.h"

// Every platform service as a fake, on the in-memory window system over a
// recording display: the whole application runs on it without a desktop.
struct FakePlatform {
  explicit FakePlatform(Size screen = {1920, 1080}) : display(screen) {}

  FakeDisplay display;
  WindowSystemMemory windows{display};
  FakeTrayIcon tray;
  FakePopupMenu menu{windows};
  FakeMessageBox messageBox;
  FakeFileDialogs fileDialogs;
  FakeSerialPort serialPort;
  FakeDatagramSender datagrams;
  FakeInputInjector input;
  FakeInstanceGuard instanceGuard;
  FakeSleeper sleeper;
  FakeSessionEvents session;
  FakeOscSender osc;
  FakeWatchdog watchdog;

  Platform platform() {
    return {windows, tray,          menu,    messageBox, fileDialogs, serialPort, datagrams,
            input,   instanceGuard, sleeper, session,    osc,         watchdog};
  }
};
