#include "sim_options.h"

#include <charconv>
#include <functional>
#include <limits>

namespace {

// Frame counters travel as 32-bit floats; beyond this they stop counting up
// by exactly one and the engine would see every frame as a jump.
constexpr std::int64_t kMaxCounterModulus = std::int64_t{1} << 24;

// Stores `text` into `target` when it is one whole number within [low, high].
template <typename Number>
bool storeInRange(std::string_view text, Number low, Number high, Number& target) {
  Number value{};
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end != text.data() + text.size() || !(value >= low && value <= high)) {
    return false;
  }
  target = value;
  return true;
}

}  // namespace

std::optional<SimOptions> parseSimOptions(std::span<const char* const> args, std::string& error) {
  SimOptions options;
  bool realtimeOff = false;

  // Options that take a value: each checks and stores it, or returns false.
  using Setter = std::function<bool(std::string_view)>;
  const std::pair<std::string_view, Setter> valued[] = {
      {"--port", [&](std::string_view v) { return storeInRange(v, 0, 255, options.port); }},
      {"--rate", [&](std::string_view v) { return storeInRange(v, 1.0, 2000.0, options.rate); }},
      {"--counter-modulus",
       [&](std::string_view v) {
         return storeInRange<std::int64_t>(v, 2, kMaxCounterModulus, options.counterModulus);
       }},
      {"--scenario",
       [&](std::string_view v) {
         options.scenario = v;
         return !v.empty();
       }},
      {"--play",
       [&](std::string_view v) {
         options.play = v;
         return !v.empty();
       }},
      {"--duration",
       [&](std::string_view v) {
         double seconds = 0.0;
         const bool valid = storeInRange(v, 0.0, std::numeric_limits<double>::max(), seconds);
         options.duration = seconds;
         return valid;
       }},
      {"--seed",
       [&](std::string_view v) {
         return storeInRange(v, 0u, std::numeric_limits<std::uint32_t>::max(), options.seed);
       }},
      {"--cadence", [&](std::string_view v) { return storeInRange(v, 0.2, 5.0, options.cadence); }},
      {"--weight",
       [&](std::string_view v) { return storeInRange(v, 20.0, 250.0, options.weightKg); }},
      {"--truth",
       [&](std::string_view v) {
         options.truth = v;
         return !v.empty();
       }},
  };

  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i];
    if (arg == "--help" || arg == "-h") {
      options.help = true;
      continue;
    }
    if (arg == "--stdout") {
      options.toStdout = true;
      continue;
    }
    if (arg == "--no-realtime") {
      realtimeOff = true;
      continue;
    }

    // "--name value" or "--name=value".
    std::optional<std::string_view> value;
    if (const auto equals = arg.find('='); equals != std::string_view::npos) {
      value = arg.substr(equals + 1);
      arg = arg.substr(0, equals);
    }
    const Setter* setter = nullptr;
    for (const auto& [name, set] : valued) {
      if (arg == name) {
        setter = &set;
      }
    }
    if (setter == nullptr) {
      error = "unknown option " + std::string(args[i]);
      return std::nullopt;
    }
    if (!value) {
      if (i + 1 == args.size()) {
        error = std::string(arg) + " needs a value";
        return std::nullopt;
      }
      value = args[++i];
    }
    if (!(*setter)(*value)) {
      error = "bad value for " + std::string(arg) + ": " + std::string(*value);
      return std::nullopt;
    }
  }

  if (realtimeOff && !options.toStdout) {
    error = "--no-realtime needs --stdout: a pseudo-terminal is read in real time";
    return std::nullopt;
  }
  if (!options.truth.empty() && !options.play.empty()) {
    error = "--truth needs a scenario: a recording knows no truth";
    return std::nullopt;
  }
  options.realtime = !realtimeOff;
  return options;
}

std::string_view simUsage() {
  return "usage: veltrad-sim [options]\n"
         "A simulated walking platform: writes device frames \"!r0,...,r7,counter\" CR LF\n"
         "to a pseudo-terminal linked as comN in the working folder; the scenario starts\n"
         "when a reader opens it.\n"
         "\n"
         "  --port N               link name comN (default 3)\n"
         "  --rate HZ              frames per second (default 25)\n"
         "  --counter-modulus N    frame counter wraps to 0 at N (default 65536, at most "
         "16777216)\n"
         "  --scenario S           a gait, \"demo\" (2 s of an empty platform, then every\n"
         "                         gait in turn, repeated; the default),\n"
         "                         or a script file of \"<seconds> <gait>\" lines played once\n"
         "                         (the last gait is kept). A single gait starts with 2 s of\n"
         "                         an empty platform so that the program zeroes the cells.\n"
         "  --play FILE            play a recording made with the graph window's record\n"
         "                         button at its recorded pace, instead of a scenario\n"
         "  --cadence STEPS        walking steps per second (default 1.8)\n"
         "  --weight KG            the walker's body weight (default 70)\n"
         "  --seed N               seed of the walker, the cells, the noise and the step\n"
         "                         variation (default 1)\n"
         "  --truth FILE           write what the walker did to FILE, one event a line:\n"
         "                         \"<seconds> start|end <activity>\" or \"<seconds> off|down\n"
         "                         left|right\", in seconds since the first frame (frame n\n"
         "                         shows the moment n/rate); activities are the gaits and\n"
         "                         step-on\n"
         "  --stdout               write the frames to standard output instead\n"
         "  --duration SECONDS     stop after this much simulated time\n"
         "  --no-realtime          with --stdout: generate (or play) as fast as possible\n"
         "  --help                 this text\n"
         "\n"
         "Gaits: empty, stand, shift (weight shifts while standing), walk, walk-left,\n"
         "walk-right, back, side-left, side-right, step-off.\n"
         "\n"
         "When standard input is a terminal, keys switch the gait live:\n"
         "  Up or w: walk      Left/Right: walk-left/walk-right   Down or b: back\n"
         "  a/d: side-left/side-right   s or space: stand   f: shift   e: empty\n"
         "  o: step-off   q: quit\n";
}
