// veltrad-replay: runs recorded device bytes through the walking-state engine,
// for tuning thresholds on a recorded session and for exact checks of the
// engine. See `veltrad-replay --help`.

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "common/number_text.h"
#include "locomotion/walk_state.h"
#include "output/key_emulator.h"
#include "output/movement_axes.h"
#include "output/telemetry_record.h"
#include "output/walk_intent.h"
#include "platform/input_injector.h"
#include "sensor/frame_parser.h"
#include "sensor/sensor_link.h"
#include "settings/settings_file.h"

namespace {

constexpr const char* kUsage =
    "usage: veltrad-replay [--settings FILE] [--csv | --intent] [--keys] [--zero] [--rate HZ] "
    "[--save-settings FILE] < stream\n";

struct Options {
  std::optional<std::string> settingsPath;
  std::optional<std::string> saveSettingsPath;
  bool csv = false;
  bool intent = false;
  bool keys = false;
  bool zero = false;   // zero the cells on the first frame, as the program does on connecting
  double rate = 25.0;  // frames per second: the stream's clock
};

std::optional<double> parseRate(std::string_view text) {
  double rate = 0.0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), rate);
  if (ec != std::errc{} || end != text.data() + text.size() || !(rate >= 1.0 && rate <= 10000.0)) {
    return std::nullopt;
  }
  return rate;
}

std::optional<Options> parseArguments(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    const bool hasValue = i + 1 < argc;
    if (argument == "--csv") {
      options.csv = true;
    } else if (argument == "--intent") {
      options.intent = true;
    } else if (argument == "--keys") {
      options.keys = true;
    } else if (argument == "--zero") {
      options.zero = true;
    } else if (argument == "--rate" && hasValue) {
      const std::optional<double> rate = parseRate(argv[++i]);
      if (!rate) {
        return std::nullopt;
      }
      options.rate = *rate;
    } else if (argument == "--settings" && hasValue) {
      options.settingsPath = argv[++i];
    } else if (argument == "--save-settings" && hasValue) {
      options.saveSettingsPath = argv[++i];
    } else {
      return std::nullopt;
    }
  }
  if (options.csv && options.intent) {
    return std::nullopt;
  }
  // The intent judges the feet as the program does, on cells zeroed as it connects.
  options.zero = options.zero || options.intent;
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

std::string_view zoneName(HeadingZone zone) {
  switch (zone) {
    case HeadingZone::kBackward:
      return "backward";
    case HeadingZone::kLeft:
      return "left";
    case HeadingZone::kRight:
      return "right";
    case HeadingZone::kAhead:
      return "ahead";
    case HeadingZone::kOnBoundary:
      break;
  }
  return "boundary";
}

void writeIntentHeader(Output& out) {
  out.text("ms,moving,zone,forward,sideways,turn,feet\n");
}

// One device frame: what the intent asks for, and the foot events of the frame
// ("left-off", "right-down", two joined by "+").
void writeIntentLine(Output& out, std::int64_t timeMs, const WalkState& state,
                     const WalkIntent& walkIntent) {
  const Intent& intent = walkIntent.intent();
  const MovementAxes axes = movementAxes(state, intent);
  out.integer(timeMs);
  out.text(intent.moving ? ",1," : ",0,");
  out.text(zoneName(intent.zone));
  for (const float value : {axes.forward, axes.sideways, axes.turn}) {
    out.text(",");
    out.fixed(value);
  }
  out.text(",");
  for (int i = 0; i < walkIntent.footEventCount(); ++i) {
    const FootEvent& event = walkIntent.feet().events()[i];
    out.text(i > 0 ? "+" : "");
    out.text(event.foot == Foot::kLeft ? "left" : "right");
    out.text(event.kind == FootEvent::Kind::kOff ? "-off" : "-down");
  }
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

  const MovementModel model = state.movementModel;

  Output out;
  PrintingInjector injector(out, options->keys);
  KeyEmulator keyEmulator(injector);
  keyEmulator.prepare(state);
  WalkIntent walkIntent;
  walkIntent.setModel(model);
  FrameParser parser(link);
  if (options->csv) {
    writeCsvHeader(out);
  } else if (options->intent) {
    writeIntentHeader(out);
  }

  TelemetryDatagram datagram;
  std::int64_t pass = 0;
  unsigned char chunk[1 << 16];
  std::size_t count;
  bool zeroed = !options->zero;
  while ((count = std::fread(chunk, 1, sizeof chunk, stdin)) > 0) {
    for (std::size_t i = 0; i < count; ++i) {
      if (parser.feed(chunk[i]) && !zeroed) {
        link.captureZero();
        zeroed = true;
      }
      if (chunk[i] != '\n') {
        continue;
      }
      const bool newFrame = state.updateLocomotion(link);
      // Each line arrived one frame period after the one before.
      const auto timeMs = static_cast<std::int64_t>(std::llround(pass * 1000.0 / options->rate));
      ++pass;
      // Every recorded line is a frame as it arrived: the stream never stalls here.
      const Intent& intent = walkIntent.step(state, newFrame, true, timeMs);
      if (options->csv) {
        writeCsvLine(out, pass, state, link);
      } else if (options->intent) {
        if (newFrame) {
          writeIntentLine(out, timeMs, state, walkIntent);
        }
      } else if (const auto length = buildTelemetryRecord(state, datagram)) {
        out.text({datagram.data(), *length});
      }
      keyEmulator.step(state, intent, model, true, timeMs);
    }
  }
  out.flush();

  if (options->saveSettingsPath) {
    saveSettings(state, *options->saveSettingsPath);
  }
  return 0;
}
