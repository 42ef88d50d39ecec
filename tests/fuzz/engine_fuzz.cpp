// Fuzzes the road of device bytes through the program: the frame parser, the
// walking-state update, the telemetry record and the key step, under the
// settings a file may hold. Input: settings file text, a NUL, device bytes
// (no NUL: device bytes alone, with the default settings).

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "locomotion/walk_state.h"
#include "output/key_emulator.h"
#include "output/telemetry_record.h"
#include "platform/input_injector.h"
#include "sensor/frame_parser.h"
#include "sensor/sensor_link.h"
#include "settings/settings_file.h"

namespace {

class DiscardingInjector : public InputInjector {
 public:
  std::uint16_t scanCodeOf(std::uint16_t virtualKey) override { return virtualKey; }
  void sendKey(const KeyInput&) override {}
  void sendMouse(const MouseInput&) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find('\0');
  const std::string_view settings = split == std::string_view::npos ? "" : input.substr(0, split);
  const std::string_view device = split == std::string_view::npos ? input : input.substr(split + 1);

  SensorLink link;
  link.connected = 1;
  WalkState state;
  loadSettingsFromText(state, settings);
  DiscardingInjector injector;
  KeyEmulator keys(injector);
  keys.prepare(state);
  FrameParser parser(link);
  TelemetryDatagram datagram;
  // A pass after every line end, as a replay of the stream runs it.
  for (const char byte : device) {
    parser.feed(static_cast<unsigned char>(byte));
    if (byte == '\n') {
      state.updateLocomotion(link);
      buildTelemetryRecord(state, datagram);
      keys.step(state, true);
    }
  }
  keys.releaseAll();
  return 0;
}
