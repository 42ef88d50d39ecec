// bench/feel: how walking feels through the outputs. Simulated people (50-110 kg) walk at 0.8
// to 2.6 steps per second on a platform sending 25, 50 and 100 frames a second; their frames
// go through the engine, the walk intent and the key emulator as the program runs them (a pass
// every millisecond, and again with a pass every 3.3 ms as under Wine), and what the keys did is
// held against what the people did (the simulator's truth). Prints one line per rate and
// cadence and exits with 1 when a figure misses its goal. No display is needed.
//
//   feel [--model steady|flag] [--trace HZ STEPS_PER_SECOND]

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frame_text.h"
#include "gait_model.h"
#include "locomotion/walk_state.h"
#include "output/key_emulator.h"
#include "output/movement_axes.h"
#include "output/walk_intent.h"
#include "platform/input_injector.h"
#include "sensor/frame_parser.h"
#include "sensor/sensor_link.h"
#include "settings/settings_file.h"

namespace {

constexpr std::uint16_t kW = 87;
constexpr std::uint16_t kA = 65;
constexpr std::uint16_t kD = 68;

// What the people do, once each run: every activity the figures judge.
struct Segment {
  double seconds;
  Gait gait;
};
constexpr Segment kScript[] = {
    {2.0, Gait::kEmpty},   {3.0, Gait::kStand}, {5.0, Gait::kShift}, {2.0, Gait::kStand},
    {10.0, Gait::kWalk},   {3.0, Gait::kStand}, {8.0, Gait::kWalk},  {3.0, Gait::kStand},
    {7.0, Gait::kBack},    {3.0, Gait::kStand}, {8.0, Gait::kWalk},  {2.5, Gait::kStand},
    {4.0, Gait::kStepOff}, {1.5, Gait::kEmpty},
};

// Every event the keys send, with its time.
class TimedInjector : public InputInjector {
 public:
  struct Event {
    std::int64_t ms;
    KeyInput key;
    MouseInput mouse;
    bool isKey;
  };

  std::uint16_t scanCodeOf(std::uint16_t virtualKey) override { return virtualKey; }
  std::optional<KeyRepeat> keyRepeat() override { return std::nullopt; }
  void sendKey(const KeyInput& input) override { events.push_back({nowMs, input, {}, true}); }
  void sendMouse(const MouseInput& input) override { events.push_back({nowMs, {}, input, false}); }

  std::int64_t nowMs = 0;
  std::vector<Event> events;
};

// The held keys and the mouse button as time goes on: one entry per change.
struct HeldSpan {
  std::int64_t fromMs;
  std::uint32_t held;  // bit per key: W, A, S, D, button
};

constexpr std::uint32_t kHeldW = 1;
constexpr std::uint32_t kHeldSide = 2 | 8;
constexpr std::uint32_t kHeldButton = 16;

std::uint32_t heldBit(std::uint16_t key) {
  switch (key) {
    case kW:
      return kHeldW;
    case kA:
      return 2;
    case 83:
      return 4;
    case kD:
      return 8;
    default:
      return 0;
  }
}

struct Activity {
  std::string_view name;
  double start = 0.0;  // seconds
  double end = -1.0;   // -1 while open
};

// One person's run at one frame rate and pass period.
struct Run {
  std::vector<Activity> activities;
  std::vector<double> offs;  // truth: feet leaving the platform, seconds
  std::vector<HeldSpan> held;
  std::vector<std::int64_t> movingFalls;  // the intent stopped moving (ms)
  std::vector<std::int64_t> stepTimes;    // the intent counted a step (ms)
  std::vector<FootEvent> footEvents;      // as the intent saw them
  std::vector<TimedInjector::Event> moves;
  std::int64_t endMs = 0;
};

Run runPerson(const Walker& walker, double rateHz, double passPeriodMs, MovementModel model) {
  GaitModel person(walker);
  SensorLink link;
  link.connected = 1;
  WalkState state;
  loadSettingsFromText(state, "");
  FrameParser parser(link);
  TimedInjector injector;
  KeyEmulator keys(injector);
  keys.prepare(state);
  WalkIntent intent;
  intent.setModel(model);

  Run run;
  std::uint32_t held = 0;
  bool moving = false;
  std::int64_t steps = 0;
  std::string frame;
  std::int64_t counter = 0;
  double scriptEnd = 0.0;
  for (const Segment& segment : kScript) {
    scriptEnd += segment.seconds;
  }
  const auto frames = static_cast<std::int64_t>(scriptEnd * rateHz);
  double segmentEnd = kScript[0].seconds;
  std::size_t segment = 0;
  bool zeroed = false;
  for (std::int64_t i = 1; i <= frames; ++i) {
    const double seconds = static_cast<double>(i) / rateHz;
    while (seconds > segmentEnd && segment + 1 < std::size(kScript)) {
      segmentEnd += kScript[++segment].seconds;
    }
    frame.clear();
    appendFrame(person.advance(kScript[segment].gait, 1.0 / rateHz), ++counter % 65536, frame);
    for (const char byte : frame) {
      parser.feed(static_cast<unsigned char>(byte));
    }
    // The program zeroes the empty platform as it connects.
    if (!zeroed && seconds >= 1.0) {
      link.captureZero();
      zeroed = true;
    }
    for (const TruthEvent& event : person.takeTruth()) {
      if (event.kind == TruthKind::kStart) {
        run.activities.push_back({event.activity, event.seconds});
      } else if (event.kind == TruthKind::kEnd) {
        for (auto it = run.activities.rbegin(); it != run.activities.rend(); ++it) {
          if (it->name == event.activity && it->end < 0.0) {
            it->end = event.seconds;
            break;
          }
        }
      } else if (event.kind == TruthKind::kOff) {
        run.offs.push_back(event.seconds);
      }
    }
    // The passes until the next frame, the first one deciding on this frame.
    const double frameMs = seconds * 1000.0;
    for (double passMs = frameMs; passMs < frameMs + 1000.0 / rateHz; passMs += passPeriodMs) {
      const auto nowMs = static_cast<std::int64_t>(passMs);
      const bool newFrame = passMs == frameMs && state.updateLocomotion(link);
      if (passMs != frameMs) {
        state.updateLocomotion(link);
      }
      injector.nowMs = nowMs;
      const Intent& now = intent.step(state, newFrame, true, nowMs);
      for (int e = 0; e < intent.footEventCount(); ++e) {
        run.footEvents.push_back(intent.feet().events()[e]);
      }
      keys.step(state, now, model, true, nowMs);
      if (moving && !now.moving) {
        run.movingFalls.push_back(nowMs);
      }
      moving = now.moving;
      if (intent.steps() != steps) {
        steps = intent.steps();
        run.stepTimes.push_back(nowMs);
      }
    }
  }
  run.endMs = static_cast<std::int64_t>(scriptEnd * 1000.0);
  for (const TimedInjector::Event& event : injector.events) {
    const std::uint32_t before = held;
    if (event.isKey) {
      const std::uint32_t bit = heldBit(event.key.virtualKey);
      held = (event.key.flags & kKeyEventKeyUp) ? held & ~bit : held | bit;
    } else if (event.mouse.flags & kMouseEventLeftDown) {
      held |= kHeldButton;
    } else if (event.mouse.flags & kMouseEventLeftUp) {
      held &= ~kHeldButton;
    } else {
      run.moves.push_back(event);
    }
    if (held != before) {
      run.held.push_back({event.ms, held});
    }
  }
  return run;
}

// What was held at `ms`.
std::uint32_t heldAt(const Run& run, std::int64_t ms) {
  std::uint32_t held = 0;
  for (const HeldSpan& span : run.held) {
    if (span.fromMs > ms) {
      break;
    }
    held = span.held;
  }
  return held;
}

// Milliseconds within [from, to) during which `mask` had a bit held.
std::int64_t heldFor(const Run& run, std::uint32_t mask, std::int64_t from, std::int64_t to) {
  std::int64_t total = 0;
  std::uint32_t held = heldAt(run, from);
  std::int64_t since = from;
  for (const HeldSpan& span : run.held) {
    if (span.fromMs <= from) {
      continue;
    }
    if (span.fromMs >= to) {
      break;
    }
    if (held & mask) {
      total += span.fromMs - since;
    }
    held = span.held;
    since = span.fromMs;
  }
  if (held & mask) {
    total += to - since;
  }
  return total;
}

// Milliseconds that keys or the button pressed within [from, to) stayed down before `to`: what
// was still held when the span began is not counted.
std::int64_t pressedFor(const Run& run, std::int64_t from, std::int64_t to) {
  std::uint32_t inherited = heldAt(run, from);
  std::uint32_t pressed = 0;
  std::int64_t since = from;
  std::int64_t total = 0;
  for (const HeldSpan& span : run.held) {
    if (span.fromMs < from) {
      continue;
    }
    if (span.fromMs >= to) {
      break;
    }
    if (pressed != 0) {
      total += span.fromMs - since;
    }
    inherited &= span.held;
    pressed = span.held & ~inherited;
    since = span.fromMs;
  }
  if (pressed != 0) {
    total += to - since;
  }
  return total;
}

std::int64_t ms(double seconds) {
  return static_cast<std::int64_t>(std::llround(seconds * 1000.0));
}

bool isWalk(std::string_view name) {
  return name == "walk" || name == "back";
}

// The figures of one rate and cadence, over every person.
struct Figures {
  int interruptions = 0;
  double steadyMinutes = 0.0;
  std::vector<double> stopMs;
  double earliestStartMs = 1e9;
  double latestStartMs = -1e9;
  std::int64_t idleHeldMs = 0;  // stepping on, standing, shifting
  int stepOffPresses = 0;       // the most in one stepping off
  double stepOffUpMs = -1e9;    // the latest all-up after the platform emptied
  std::int64_t wrongSideMs = 0;
  std::int64_t straightMs = 0;
  int turnReversals = 0;
  double turnRateRatio = 1.0;  // the farthest from 1 of slow passes against fast ones
  std::int64_t truthSteps = 0;
  std::int64_t intentSteps = 0;
};

double percentile(std::vector<double> values, double p) {
  if (values.empty()) {
    return 0.0;
  }
  std::sort(values.begin(), values.end());
  const auto at = static_cast<std::size_t>(std::ceil(p * static_cast<double>(values.size())) - 1);
  return values[std::min(at, values.size() - 1)];
}

// The turn's pixels per second of drag in a run.
double turnRate(const Run& run) {
  double pixels = 0.0;
  for (const auto& move : run.moves) {
    pixels += std::abs(move.mouse.dx);
  }
  const double dragMs = static_cast<double>(heldFor(run, kHeldButton, 0, run.endMs));
  return dragMs > 0.0 ? pixels * 1000.0 / dragMs : 0.0;
}

// With --trace: what each activity saw, to tune by.
bool tracing = false;

void trace(const Run& run, const Activity& activity) {
  const std::int64_t from = ms(activity.start);
  const std::int64_t to = ms(activity.end);
  std::printf("  %-10s %7lld..%7lld ms  held:", std::string(activity.name).c_str(),
              static_cast<long long>(from), static_cast<long long>(to));
  for (const HeldSpan& span : run.held) {
    if (span.fromMs >= from - 500 && span.fromMs <= to + 1500) {
      std::printf(" %+lld=%x", static_cast<long long>(span.fromMs - from), span.held);
    }
  }
  std::printf("  feet:");
  for (const FootEvent& event : run.footEvents) {
    if (event.timeMs >= from - 200 && event.timeMs <= to + 300) {
      std::printf(" %+lld%c%c", static_cast<long long>(event.timeMs - from),
                  event.foot == Foot::kLeft ? 'L' : 'R',
                  event.kind == FootEvent::Kind::kOff ? '^' : 'v');
    }
  }
  std::printf("  stops:");
  for (const std::int64_t fall : run.movingFalls) {
    if (fall >= from && fall <= to + 1500) {
      std::printf(" %+lld", static_cast<long long>(fall - from));
    }
  }
  std::printf("\n");
}

void judge(const Run& run, const Run& slowPasses, Figures& f) {
  for (const Activity& activity : run.activities) {
    if (activity.end < 0.0) {
      continue;
    }
    if (tracing) {
      trace(run, activity);
    }
    const std::int64_t from = ms(activity.start);
    const std::int64_t to = ms(activity.end);
    if (activity.name == "step-on" || activity.name == "stand" || activity.name == "shift") {
      f.idleHeldMs += pressedFor(run, from, to);
    } else if (activity.name == "step-off") {
      // Keys going down together are one press.
      int presses = 0;
      std::uint32_t held = heldAt(run, from);
      std::int64_t lastPressMs = -1;
      for (const HeldSpan& span : run.held) {
        if (span.fromMs >= from && span.fromMs <= to + 1000) {
          if ((span.held & ~held) != 0 && span.fromMs != lastPressMs) {
            ++presses;
            lastPressMs = span.fromMs;
          }
          held = span.held;
        }
      }
      f.stepOffPresses = std::max(f.stepOffPresses, presses);
      std::int64_t upMs = to;
      for (const HeldSpan& span : run.held) {
        if (span.fromMs >= from && span.held == 0) {
          upMs = std::max(upMs, span.fromMs);
        }
      }
      f.stepOffUpMs = std::max(f.stepOffUpMs, static_cast<double>(upMs - to));
    } else if (isWalk(activity.name)) {
      // Start: the first foot leaves at the walk's start; the first key or button goes down.
      for (const HeldSpan& span : run.held) {
        if (span.fromMs >= from - 1000 && span.held != 0) {
          const double startMs = static_cast<double>(span.fromMs - from);
          f.earliestStartMs = std::min(f.earliestStartMs, startMs);
          f.latestStartMs = std::max(f.latestStartMs, startMs);
          break;
        }
      }
      // Stop: everything up after the feet came to rest; before, if it was up already then.
      std::int64_t upMs = to;
      if (heldAt(run, to) == 0) {
        for (const HeldSpan& span : run.held) {
          if (span.fromMs > from && span.fromMs <= to && span.held == 0) {
            upMs = span.fromMs;
          }
        }
      } else {
        for (const HeldSpan& span : run.held) {
          if (span.fromMs > to && span.held == 0) {
            upMs = span.fromMs;
            break;
          }
        }
      }
      f.stopMs.push_back(static_cast<double>(upMs - to));
      // Steadily walking: from half a second in to the stop.
      const std::int64_t steadyFrom = from + 500;
      for (const std::int64_t fall : run.movingFalls) {
        f.interruptions += fall > steadyFrom && fall < to;
      }
      f.steadyMinutes += static_cast<double>(to - steadyFrom) / 60000.0;
      if (activity.name == "walk") {
        f.wrongSideMs += heldFor(run, kHeldSide, from + 1000, to);
        f.straightMs += to - from - 1000;
      } else {
        // One backward lean turns one way only.
        int lastSign = 0;
        for (const auto& move : run.moves) {
          if (move.ms < from || move.ms > to || move.mouse.dx == 0) {
            continue;
          }
          const int sign = move.mouse.dx > 0 ? 1 : -1;
          f.turnReversals += lastSign != 0 && sign != lastSign;
          lastSign = sign;
        }
      }
      f.truthSteps += std::count_if(run.offs.begin(), run.offs.end(),
                                    [&](double off) { return ms(off) >= from && ms(off) < to; });
      f.intentSteps += std::count_if(run.stepTimes.begin(), run.stepTimes.end(),
                                     [&](std::int64_t at) { return at >= from - 200 && at <= to; });
    }
  }
  const double fast = turnRate(run);
  const double slow = turnRate(slowPasses);
  if (fast > 0.0) {
    const double ratio = slow / fast;
    if (std::abs(ratio - 1.0) > std::abs(f.turnRateRatio - 1.0)) {
      f.turnRateRatio = ratio;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  MovementModel model = MovementModel::kSteady;
  std::vector<double> cadences = {0.8, 1.0, 1.2, 1.4, 1.8, 2.2, 2.6};
  std::vector<double> rates = {25.0, 50.0, 100.0};
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--model") == 0 && i + 1 < argc &&
        parseMovementModel(argv[i + 1], model)) {
      ++i;
    } else if (std::strcmp(argv[i], "--trace") == 0 && i + 2 < argc) {
      tracing = true;
      rates = {std::atof(argv[i + 1])};
      cadences = {std::atof(argv[i + 2])};
      i += 2;
    } else {
      std::fputs("usage: feel [--model steady|flag] [--trace HZ STEPS_PER_SECOND]\n", stderr);
      return 2;
    }
  }
  const Walker people[] = {{1, 50.0, 0.0}, {2, 70.0, 0.0}, {3, 90.0, 0.0}, {4, 110.0, 0.0}};

  std::printf(
      "model %s; goals: no interruption, stop median <= max(200 ms, half a step) and "
      "p95 <= 1.5x, start 0..150 ms, nothing held stepping on, standing or shifting, "
      "stepping off one press at most and up within 150 ms, wrong side <= 2 %%, no turn "
      "reversal, turn rate within 10 %% at 3.3 ms passes, steps >= 98 %%\n",
      std::string(movementModelName(model)).c_str());
  std::printf("%5s %5s %9s %9s %9s %12s %8s %9s %9s %7s %6s %7s %7s  %s\n", "Hz", "st/s",
              "interr/m", "stop med", "stop p95", "start ms", "idle ms", "off press", "off up ms",
              "wrong%", "turn±", "rate", "steps%", "goals");
  bool allMet = true;
  for (const double rate : rates) {
    for (const double cadence : cadences) {
      Figures f;
      for (Walker person : people) {
        person.cadence = cadence;
        if (tracing) {
          std::printf("%.0f kg:\n", person.weightKg);
        }
        const Run run = runPerson(person, rate, 1.0, model);
        const Run slow = runPerson(person, rate, 1000.0 / 300.0, model);
        judge(run, slow, f);
      }
      const double stopGoal = std::max(200.0, 500.0 / cadence);
      const double stopMedian = percentile(f.stopMs, 0.5);
      const double stopP95 = percentile(f.stopMs, 0.95);
      const double wrongShare =
          f.straightMs > 0 ? 100.0 * static_cast<double>(f.wrongSideMs) / f.straightMs : 0.0;
      const double stepShare =
          f.truthSteps > 0 ? 100.0 * static_cast<double>(f.intentSteps) / f.truthSteps : 0.0;
      const double perMinute = f.steadyMinutes > 0.0 ? f.interruptions / f.steadyMinutes : 0.0;
      std::string missed;
      const auto goal = [&missed](bool met, const char* name) {
        if (!met) {
          missed += missed.empty() ? name : std::string(",") + name;
        }
      };
      goal(f.interruptions == 0, "interruptions");
      goal(stopMedian <= stopGoal && stopP95 <= 1.5 * stopGoal, "stop");
      goal(f.earliestStartMs >= 0.0 && f.latestStartMs <= 150.0, "start");
      goal(f.idleHeldMs == 0, "idle");
      goal(f.stepOffPresses <= 1 && f.stepOffUpMs <= 150.0, "step-off");
      goal(wrongShare <= 2.0, "wrong-side");
      goal(f.turnReversals == 0 && std::abs(f.turnRateRatio - 1.0) <= 0.1, "turn");
      goal(stepShare >= 98.0, "steps");
      allMet = allMet && missed.empty();
      char start[32];
      std::snprintf(start, sizeof start, "%.0f..%.0f", f.earliestStartMs, f.latestStartMs);
      std::printf("%5.0f %5.1f %9.1f %9.0f %9.0f %12s %8lld %9d %9.0f %7.2f %6d %7.3f %7.1f  %s\n",
                  rate, cadence, perMinute, stopMedian, stopP95, start,
                  static_cast<long long>(f.idleHeldMs), f.stepOffPresses, f.stepOffUpMs, wrongShare,
                  f.turnReversals, f.turnRateRatio, stepShare,
                  missed.empty() ? "met" : ("MISSED " + missed).c_str());
    }
  }
  std::printf("%s\n", allMet ? "every goal met" : "some goals missed");
  return allMet ? 0 : 1;
}
