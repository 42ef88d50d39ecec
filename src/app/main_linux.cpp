#include <iostream>

#include "app/application.h"
#include "app/command_line.h"
#include "common/report_line.h"
#include "platform/linux/linux_platform.h"
#include "platform/posix/posix_standard_descriptors.h"

namespace {

constexpr std::string_view kLinuxNotes =
    "Settings: ./veltrad.ini in the folder the program runs in, read at start, written at exit.\n"
    "The veltrad command (installed, or scripts/run in the source tree) runs the program in\n"
    "the folder VELTRAD_HOME, by default ~/.config/veltrad, and makes the folder first.\n"
    "\n"
    "Port: the port number N (comID in the settings, 3 at first; the panel's arrows change it)\n"
    "opens the first that exists of: a link comN in that folder (ln -s /dev/ttyUSB0 com3),\n"
    "/dev/ttyUSBN, /dev/ttyACMN. Reading a serial device takes membership of the dialout group.\n"
    "\n"
    "Demo: 'veltrad --demo' (the veltrad command) with no device on the port starts veltrad-sim,\n"
    "a simulated walker, in the folder demo/ inside VELTRAD_HOME, with settings of its own and\n"
    "key emulation off (VR mode); the real settings stay untouched. With a device it runs as\n"
    "usual.\n";

}  // namespace

// The Linux program: the control panel on the X display of the DISPLAY variable.
int main(int argc, char** argv) {
  GuardianLinux::runIfAsked(argc, argv);
  openMissingStandardDescriptors();
  ignoreBrokenPipeSignal();
  CommandLine options;
  if (const auto exitCode =
          answerCommandLine(argc, argv, {.linuxOutputs = true, .platformNotes = kLinuxNotes},
                            std::cout, std::cerr, options)) {
    return *exitCode;
  }
  // Beside the settings file, where a user (or whoever helps them) finds it.
  keepReportLog("veltrad.log");
  // Never freed: the serial reader thread keeps using the port and the sleeper until the process
  // ends, after main has returned.
  PlatformLinux* services = PlatformLinux::open().release();
  if (services == nullptr) {
    return 1;
  }
  Platform platform = services->platform();
  return runApplication(platform, options.outputs, options.tray);
}
