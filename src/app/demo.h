#pragma once

#include <memory>
#include <string>

#include "platform/platform.h"

// The demo, for trying the program without the walking platform: when no device answers on the
// settings' port, a simulated walker stands in for it, in the folder demo/ beside the settings
// file, with settings of its own made afresh in VR mode (the walker must not type into the
// user's desktop; the mode button turns the keys on, knowingly). The real settings stay
// untouched. With a device on the port the program runs as usual.
struct DemoStart {
  // The port the program reads instead of the system's: the walker on the demo settings' port
  // (3), the system's port on every other. Null when there is no demo.
  std::unique_ptr<SerialPort> port;
  // The text of one report line for the user: what the demo is and where it runs, or why it
  // could not start.
  std::string report;
  bool failed = false;
};

// Decides on the demo in the working folder, with `systemPort` (closed) to look for a device,
// and when there is none, makes the demo's folder and settings and moves into it.
DemoStart startDemo(SerialPort& systemPort);

// `platform` with `port` in place of its serial port.
Platform withSerialPort(const Platform& platform, SerialPort& port);
