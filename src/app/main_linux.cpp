#include "app/application.h"
#include "platform/linux/linux_platform.h"

// The Linux program: the control panel on the X display of the DISPLAY variable.
int main(int argc, char** argv) {
  // Never freed: the serial reader thread keeps using the port and the sleeper until the process
  // ends, after main has returned.
  PlatformLinux* services = PlatformLinux::open().release();
  if (services == nullptr) {
    return 1;
  }
  Platform platform = services->platform();
  return runApplication(platform, parseOscOption({argv + 1, static_cast<std::size_t>(argc - 1)}));
}
