// Fuzzes the road of device bytes through the program: the frame parser, the
// walking-state update, the telemetry record and the key step, under the
// settings a file may hold. Input: settings file text, a NUL, device bytes
// (no NUL: device bytes alone, with the default settings). The device bytes
// also go in blocks through a second parser, whose effect must be the same.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string_view>

#include "locomotion/walk_state.h"
#include "output/key_emulator.h"
#include "output/telemetry_record.h"
#include "output/walk_intent.h"
#include "platform/input_injector.h"
#include "sensor/frame_parser.h"
#include "sensor/sensor_link.h"
#include "settings/settings_file.h"

namespace {

class DiscardingInjector : public InputInjector {
 public:
  std::uint16_t scanCodeOf(std::uint16_t virtualKey) override { return virtualKey; }
  // Repeats as a Windows keyboard's defaults: the key step sends them itself.
  std::optional<KeyRepeat> keyRepeat() override {
    return KeyRepeat{.delayMs = 500, .intervalMs = 33};
  }
  void sendKey(const KeyInput&) override {}
  void sendMouse(const MouseInput&) override {}
};

// The blocks are drawn from the input's last bytes, so the fuzzer varies the
// splits as it varies those bytes and keeps them while it varies the rest.
std::mt19937_64 blockSplits(std::string_view input) {
  std::uint64_t seed = 0;
  for (const char byte : input.substr(input.size() - std::min<std::size_t>(input.size(), 8))) {
    seed = seed << 8 | static_cast<unsigned char>(byte);
  }
  return std::mt19937_64(seed);
}

// Mostly short blocks, which cut tokens anywhere; now and then all that is left.
std::size_t nextBlockLength(std::mt19937_64& splits, std::size_t left) {
  const std::uint64_t draw = splits();
  const std::size_t longest = draw % 8 == 0 ? left : std::min<std::size_t>(left, 16);
  return 1 + static_cast<std::size_t>(draw / 8 % longest);
}

bool sameValuesStored(const SensorLink& a, const SensorLink& b) {
  for (int field = 0; field < SensorLink::kFieldCount; ++field) {
    if (std::bit_cast<std::uint32_t>(a.rawValue[field].load()) !=
        std::bit_cast<std::uint32_t>(b.rawValue[field].load())) {
      return false;
    }
  }
  return std::bit_cast<std::uint32_t>(a.frameCounter.load()) ==
         std::bit_cast<std::uint32_t>(b.frameCounter.load());
}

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
  WalkIntent intent;
  std::int64_t passes = 0;
  FrameParser parser(link);
  SensorLink blockLink;
  FrameParser blockParser(blockLink);
  std::mt19937_64 splits = blockSplits(input);
  const auto* const bytes = reinterpret_cast<const unsigned char*>(device.data());
  TelemetryDatagram datagram;
  for (std::size_t start = 0; start < device.size();) {
    const std::size_t length = nextBlockLength(splits, device.size() - start);
    bool frameEnded = false;
    // A pass after every line end, as a replay of the stream runs it.
    for (std::size_t at = start; at < start + length; ++at) {
      frameEnded = parser.feed(bytes[at]) || frameEnded;
      if (bytes[at] == '\n') {
        const bool newFrame = state.updateLocomotion(link);
        buildTelemetryRecord(state, datagram);
        // A frame every 40 ms, as the device sends them.
        {
          const std::int64_t nowMs = passes++ * 40;
          keys.step(state, intent.step(state, newFrame, true, nowMs), intent.model(), true, nowMs);
        }
      }
    }
    if (blockParser.feed(bytes + start, length) != frameEnded ||
        blockParser.fieldIndex() != parser.fieldIndex() || !sameValuesStored(blockLink, link)) {
      std::abort();
    }
    start += length;
  }
  keys.releaseAll();
  return 0;
}
