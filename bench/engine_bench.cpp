// Figures for the hot paths of a processing pass: parsing the device stream,
// the walking-state update and building the telemetry record.

#include <benchmark/benchmark.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "locomotion/walk_state.h"
#include "output/telemetry_record.h"
#include "sensor/frame_parser.h"
#include "sensor/sensor_link.h"
#include "settings/settings_file.h"

namespace {

// A minute of a 25 Hz device: eight readings with one decimal and a counter,
// as a load-cell amplifier sends them.
std::string recordedStream() {
  std::string stream;
  char line[160];
  for (int frame = 0; frame < 25 * 60; ++frame) {
    float reading[8];
    for (int field = 0; field < 8; ++field) {
      reading[field] = 60.0f + 55.0f * std::sin(frame * 0.3f + field);
    }
    std::snprintf(line, sizeof line, "!%.1f,%.1f,%.1f,%.1f,%.1f,%.1f,%.1f,%.1f,%d\r\n", reading[0],
                  reading[1], reading[2], reading[3], reading[4], reading[5], reading[6],
                  reading[7], frame % 65536);
    stream += line;
  }
  return stream;
}

void BM_FrameParser(benchmark::State& state) {
  const std::string stream = recordedStream();
  SensorLink link;
  FrameParser parser(link);
  const auto* bytes = reinterpret_cast<const unsigned char*>(stream.data());
  for (auto _ : state) {
    parser.feed(bytes, stream.size());
    benchmark::DoNotOptimize(link.frameCounter.load());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
}
BENCHMARK(BM_FrameParser);

// Floors for the parser: the conversion of the stream's tokens alone, by the
// C library and by the standard library's from_chars (one round each way; the
// parser must give strtod's values).
template <bool kFromChars>
void BM_TokenConversion(benchmark::State& state) {
  const std::string stream = recordedStream();
  std::vector<std::string> tokens;
  std::string token;
  for (char byte : stream) {
    if (byte == '!' || byte == ',' || byte == '\r' || byte == '\n') {
      if (!token.empty()) {
        tokens.push_back(token);
      }
      token.clear();
    } else {
      token += byte;
    }
  }
  for (auto _ : state) {
    for (const std::string& text : tokens) {
      double value = 0.0;
      if constexpr (kFromChars) {
        std::from_chars(text.data(), text.data() + text.size(), value);
      } else {
        value = std::strtod(text.c_str(), nullptr);
      }
      benchmark::DoNotOptimize(value);
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
}
BENCHMARK(BM_TokenConversion<false>)->Name("BM_TokenConversion/strtod");
BENCHMARK(BM_TokenConversion<true>)->Name("BM_TokenConversion/from_chars");

// The defaults of a first start, with the automatic calibration on.
WalkState defaultWalkState() {
  WalkState walkState;
  loadSettingsFromText(walkState, "");
  walkState.autoCalibration = 1;
  return walkState;
}

// Every call sees a new frame, so the per-frame work (walking decision, step
// detection, window shifts) is included. The readings are computed before
// the timing starts: the figure is the update alone.
void BM_UpdateLocomotion(benchmark::State& state) {
  constexpr int kFrames = 1024;
  std::vector<std::array<float, 8>> readings(kFrames);
  for (int frame = 0; frame < kFrames; ++frame) {
    for (int field = 0; field < 8; ++field) {
      readings[frame][field] = 60.0f + 55.0f * std::sin(frame * 0.3f + field);
    }
  }
  SensorLink link;
  link.connected = 1;
  WalkState walkState = defaultWalkState();
  float counter = 0.0f;
  int frame = 0;
  for (auto _ : state) {
    counter += 1.0f;
    for (int field = 0; field < 8; ++field) {
      link.rawValue[field].store(readings[frame][field], std::memory_order_relaxed);
    }
    link.frameCounter.store(counter, std::memory_order_relaxed);
    frame = (frame + 1) % kFrames;
    walkState.updateLocomotion(link);
    benchmark::DoNotOptimize(walkState.headingAngle);
  }
}
BENCHMARK(BM_UpdateLocomotion);

void BM_BuildTelemetryRecord(benchmark::State& state) {
  WalkState walkState = defaultWalkState();
  walkState.load = {41.5f, 87.25f, 3.0f, 150.125f, 0.0f, 12.5f, 199.9f, 64.0f};
  walkState.headingX = 0.123456f;
  walkState.headingY = -0.654321f;
  walkState.headingAngle = -169.3f;
  TelemetryDatagram datagram;
  for (auto _ : state) {
    benchmark::DoNotOptimize(buildTelemetryRecord(walkState, datagram));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_BuildTelemetryRecord);

}  // namespace
