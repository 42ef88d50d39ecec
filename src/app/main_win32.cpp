#include <cstdio>
#include <sstream>

#include "app/application.h"
#include "app/command_line.h"
#include "app/demo.h"
#include "common/report_line.h"
#include "platform/win32/win32_console.h"
#include "platform/win32/win32_guardian.h"
#include "platform/win32/win32_platform.h"
#include "platform/win32/win32_timer_period.h"

namespace {

constexpr std::string_view kWindowsNotes =
    "Settings: veltrad.ini in the folder the program starts in (a shortcut's \"Start in\"\n"
    "folder), read at start, written at exit.\n"
    "Port: the port number N (comID in the settings, 3 at first; the panel's arrows change it)\n"
    "is COMN.\n"
    "\n"
    "Demo: 'veltrad --demo' (the Demo shortcut) with no device on the port plays a simulated\n"
    "walker on port 3, in the folder demo beside the settings file, with settings of its own\n"
    "made afresh with key emulation off (VR mode); the real settings stay untouched. With a\n"
    "device it runs as usual.\n";

}  // namespace

// The Windows program. mingw's start-up code calls main in a program of the windows (GUI)
// subsystem as well, so the entry point needs no system header.
int main(int argc, char** argv) {
  GuardianWin32::runIfAsked(argc, argv);
  // The C runtime buffers stderr when it is a pipe or a file, so a report would show only at exit
  // and be lost when the program is killed. Unbuffered, each line goes out as it is written.
  std::setvbuf(stderr, nullptr, _IONBF, 0);
  CommandLine options;
  std::ostringstream out;
  std::ostringstream err;
  const auto exitCode = answerCommandLine(
      argc, argv, {.demo = true, .platformNotes = kWindowsNotes}, out, err, options);
  writeToConsole(out.str(), false);
  writeToConsole(err.str(), true);
  if (exitCode) {
    return *exitCode;
  }
  // Beside the settings file, where a user (or whoever helps them) finds it: the path is the
  // working folder's, so the demo's lines go to the demo's folder once it moved there.
  keepReportLog("veltrad.log");
  // Never freed: the serial reader thread keeps using the port and the sleeper until the process
  // ends, after main has returned.
  auto* services = new PlatformWin32;
  Platform platform = services->platform();
  const TimerPeriodWin32 timerPeriod;
  DemoStart demo = options.demo ? startDemo(platform.serialPort) : DemoStart{};
  if (!demo.report.empty()) {
    reportLine("veltrad", demo.report);
  }
  if (demo.failed) {
    return 1;
  }
  // Never freed either, for the same reason.
  SerialPort& serialPort = demo.port ? *demo.port.release() : platform.serialPort;
  Platform running = withSerialPort(platform, serialPort);
  return runApplication(running, options.outputs, options.tray);
}
