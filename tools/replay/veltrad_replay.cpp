// veltrad-replay: runs recorded device bytes through the walking-state engine,
// for tuning thresholds on a recorded session and for exact checks of the
// engine. See `veltrad-replay --help`.

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "common/number_text.h"
#include "locomotion/walk_state.h"
#include "output/key_emulator.h"
#include "output/telemetry_record.h"
#include "platform/input_injector.h"
#include "sensor/frame_parser.h"
#include "sensor/sensor_link.h"
#include "settings/settings_file.h"

namespace {

constexpr const char* kUsage =
    "usage: veltrad-replay [--settings FILE] [--csv] [--keys] [--save-settings FILE] < stream\n";

struct Options {
  std::optional<std::string> settingsPath;
  std::optional<std::string> saveSettingsPath;
  bool csv = false;
  bool keys = false;
};

std::optional<Options> parseArguments(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    const bool hasValue = i + 1 < argc;
    if (argument == "--csv") {
      options.csv = true;
    } else if (argument == "--keys") {
      options.keys = true;
    } else if (argument == "--settings" && hasValue) {
      options.settingsPath = argv[++i];
    } else if (argument == "--save-settings" && hasValue) {
      options.saveSettingsPath = argv[++i];
    } else {
      return std::nullopt;
    }
  }
  return options;
}

// Buffered standard output; the replay of a long session writes a lot.
class Output {
 public:
  ~Output() { flush(); }

  void text(std::string_view text) {
    buffer_.append(text);
    if (buffer_.size() >= kFlushSize) {
      flush();
    }
  }
  void fixed(double value) {
    char digits[kMaxFixedTextLength];
    text({digits, static_cast<std::size_t>(formatFixed(value, 6, digits, digits + sizeof digits) -
                                           digits)});
  }
  void integer(std::int64_t value) {
    char digits[24];
    text({digits, static_cast<std::size_t>(
                      std::to_chars(digits, digits + sizeof digits, value).ptr - digits)});
  }
  void flush() {
    std::fwrite(buffer_.data(), 1, buffer_.size(), stdout);
    buffer_.clear();
  }

 private:
  static constexpr std::size_t kFlushSize = 1 << 16;
  std::string buffer_;
};

// Prints every input event the key emulator sends, one line each.
class PrintingInjector : public InputInjector {
 public:
  explicit PrintingInjector(Output& out, bool enabled) : out_(out), enabled_(enabled) {}

  std::uint16_t scanCodeOf(std::uint16_t) override { return 0; }
  // A recording has no clock: held keys are listed as held, without repeats.
  std::optional<KeyRepeat> keyRepeat() override { return std::nullopt; }

  void sendKey(const KeyInput& input) override {
    if (!enabled_) {
      return;
    }
    out_.text("key ");
    out_.integer(input.virtualKey);
    out_.text((input.flags & kKeyEventKeyUp) ? " release\n" : " press\n");
  }

  void sendMouse(const MouseInput& input) override {
    if (!enabled_) {
      return;
    }
    if (input.flags & kMouseEventLeftDown) {
      out_.text("mouse leftdown\n");
    } else if (input.flags & kMouseEventLeftUp) {
      out_.text("mouse leftup\n");
    } else if (input.flags & kMouseEventMove) {
      out_.text("mouse move ");
      out_.integer(input.dx);
      out_.text("\n");
    }
  }

 private:
  Output& out_;
  bool enabled_;
};

void writeCsvHeader(Output& out) {
  out.text("pass,frameCounter,walking,numStep,leftArmed,rightArmed");
  for (const char* column : {"load", "loadMax"}) {
    for (int k = 0; k < WalkState::kSensorCount; ++k) {
      out.text(",");
      out.text(column);
      out.integer(k);
    }
  }
  out.text(
      ",leftAverage,rightAverage,leftChange,rightChange,motionLevel,leftDeltaMean,rightDeltaMean,"
      "frontBackMean,lateralMean,headingX,headingY,headingAngle");
  for (int field = 0; field < SensorLink::kFieldCount; ++field) {
    out.text(",zeroOffset");
    out.integer(field);
  }
  out.text("\n");
}

void writeCsvLine(Output& out, std::int64_t pass, const WalkState& state, const SensorLink& link) {
  out.integer(pass);
  out.text(",");
  out.fixed(state.lastFrameCounter);
  for (std::int64_t value : {std::int64_t{state.walking}, std::int64_t{state.numStep},
                             std::int64_t{state.leftArmed}, std::int64_t{state.rightArmed}}) {
    out.text(",");
    out.integer(value);
  }
  auto column = [&out](float value) {
    out.text(",");
    out.fixed(value);
  };
  for (float value : state.load)
    column(value);
  for (float value : state.loadMax)
    column(value);
  for (float value :
       {state.leftAverage, state.rightAverage, state.leftChange, state.rightChange,
        state.motionLevel, state.leftDeltaMean, state.rightDeltaMean, state.frontBackMean,
        state.lateralMean, state.headingX, state.headingY, state.headingAngle}) {
    column(value);
  }
  for (float value : link.zeroOffset)
    column(value);
  out.text("\n");
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<Options> options = parseArguments(argc, argv);
  if (!options) {
    std::fputs(kUsage, stderr);
    return 2;
  }

  // The recorded bytes are treated as coming from an open port, without the
  // zero capture that follows a real connection.
  SensorLink& link = getSensorLink();
  link.reset();
  link.connected = 1;
  WalkState& state = getWalkState();
  if (options->settingsPath) {
    loadSettings(state, *options->settingsPath);
  } else {
    loadSettingsFromText(state, "");
  }

  Output out;
  PrintingInjector injector(out, options->keys);
  KeyEmulator keyEmulator(injector);
  keyEmulator.prepare(state);
  FrameParser parser(link);
  if (options->csv) {
    writeCsvHeader(out);
  }

  TelemetryDatagram datagram;
  std::int64_t pass = 0;
  unsigned char chunk[1 << 16];
  std::size_t count;
  while ((count = std::fread(chunk, 1, sizeof chunk, stdin)) > 0) {
    for (std::size_t i = 0; i < count; ++i) {
      parser.feed(chunk[i]);
      if (chunk[i] != '\n') {
        continue;
      }
      state.updateLocomotion(link);
      ++pass;
      if (options->csv) {
        writeCsvLine(out, pass, state, link);
      } else if (const auto length = buildTelemetryRecord(state, datagram)) {
        out.text({datagram.data(), *length});
      }
      // Every recorded line is a frame as it arrived: the stream never stalls here.
      keyEmulator.step(state, true, 0);
    }
  }
  out.flush();

  if (options->saveSettingsPath) {
    saveSettings(state, *options->saveSettingsPath);
  }
  return 0;
}
