#include "app/demo.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "common/utf8_path.h"
#include "locomotion/walk_state.h"
#include "settings/settings_file.h"
#include "simulated_walker_port.h"

namespace {

constexpr const char* kDemoFolder = "demo";
// The demo settings name no port, so the program opens the default one, where the walker is.
constexpr int kWalkerPort = 3;
constexpr std::string_view kDemoSettings = "[emulation]\r\nappMode=0\r\n";

DemoStart failure(const std::string& why) {
  return {nullptr, "the demo cannot start: " + why, true};
}

}  // namespace

DemoStart startDemo(SerialPort& systemPort) {
  WalkState settings;
  loadSettings(settings, kStartupSettingsPath);
  const int port = settings.comID;
  if (systemPort.open(port)) {
    systemPort.close();
    return {};
  }
  const std::string whyNoDevice = systemPort.openFailure();

  std::error_code error;
  std::filesystem::create_directories(kDemoFolder, error);
  if (error) {
    return failure("cannot make the folder " + std::string(kDemoFolder) + " (" + error.message() +
                   ")");
  }
  std::filesystem::current_path(kDemoFolder, error);
  if (error) {
    return failure("cannot enter the folder " + std::string(kDemoFolder) + " (" + error.message() +
                   ")");
  }
  std::ofstream file(kStartupSettingsPath, std::ios::binary | std::ios::trunc);
  file << kDemoSettings;
  file.close();
  if (!file) {
    return failure("cannot write the demo's settings in " +
                   utf8FromPath(std::filesystem::current_path(error)));
  }
  std::string report = "no device on port " + std::to_string(port);
  if (!whyNoDevice.empty()) {
    report += " (" + whyNoDevice + ")";
  }
  report += ": demo with a simulated walker in " +
            utf8FromPath(std::filesystem::current_path(error)) +
            " (settings of its own; key emulation off: VR mode, the mode button turns it on)";
  return {std::make_unique<SimulatedWalkerPort>(systemPort, kWalkerPort), report, false};
}

Platform withSerialPort(const Platform& platform, SerialPort& port) {
  return Platform{platform.windows,    platform.tray,         platform.menu,
                  platform.messageBox, platform.fileDialogs,  port,
                  platform.datagrams,  platform.input,        platform.instanceGuard,
                  platform.sleeper,    platform.session,      platform.osc,
                  platform.watchdog,   platform.virtualInput, platform.focus,
                  platform.autostart,  platform.folders};
}
