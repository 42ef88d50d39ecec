#include "app/application.h"
#include "platform/win32/win32_platform.h"

// The Windows program. mingw's start-up code calls main in a program of the windows (GUI)
// subsystem as well, so the entry point needs no system header.
int main(int argc, char** argv) {
  // Never freed: the serial reader thread keeps using the port and the sleeper until the process
  // ends, after main has returned.
  auto* services = new PlatformWin32;
  Platform platform = services->platform();
  return runApplication(platform, parseOscOption({argv + 1, static_cast<std::size_t>(argc - 1)}));
}
