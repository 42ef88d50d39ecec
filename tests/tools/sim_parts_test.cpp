/*
 * Tests the simulator's parts directly, without running the program. The parts are the playback
 * clock that maps recorded times to due times, the scenario script parser with its time-to-gait
 * lookup, gait names, the terminal key decoder, and the command-line option parser. Each test
 * builds one part and checks its results against a table of cases or a short sequence of calls.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "interactive_keys.h"
#include "playback_clock.h"
#include "scenario.h"
#include "sim_options.h"

namespace {

// Recorded gaps are kept up to ten seconds; a longer one (a time 11.6 days ahead, the largest time
// a file can hold) is played as ten seconds, and a time that goes back is played at once.
TEST(PlaybackClock, KeepsTheRecordedPaceButNoWaitLongerThanTenSeconds) {
  // Each step gives a recorded time, the due time the clock must return, and the gap it must
  // report as cut, if any.
  struct Step {
    std::int64_t recordedUs;
    std::int64_t dueUs;
    std::optional<std::int64_t> cutGapUs;
  };
  constexpr std::int64_t kLargest = std::numeric_limits<std::int64_t>::max();
  // From 80,000 to 10,080,000 is exactly 10 s and is kept. The next gap of 1,002,229,920,000 µs is
  // cut to 10 s, giving 20,080,000. The step back to 100,000 is due at once at 20,120,000, and the
  // next 40,000 µs counts from 100,000, giving 20,160,000. The repeated largest time is a zero
  // gap, so nothing is cut.
  const Step steps[] = {
      {40'000, 40'000, std::nullopt},
      {80'000, 80'000, std::nullopt},
      {10'080'000, 10'080'000, std::nullopt},
      {1'002'240'000'000, 20'080'000, 1'002'229'920'000},
      {1'002'240'040'000, 20'120'000, std::nullopt},
      {100'000, 20'120'000, std::nullopt},
      {140'000, 20'160'000, std::nullopt},
      {kLargest, 30'160'000, kLargest - 140'000},
      {kLargest, 30'160'000, std::nullopt},
  };
  // One clock serves every step, so each expectation depends on the steps before it.
  PlaybackClock clock;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.recordedUs);
    EXPECT_EQ(clock.dueMicroseconds(step.recordedUs), step.dueUs);
    EXPECT_EQ(clock.lastCutGapUs(), step.cutGapUs);
  }
}

TEST(ScenarioScript, ReadsTimedGaitsSkippingBlankAndCommentLines) {
  std::string error;
  const auto scenario =
      parseScenarioScript("# warm-up\n2 empty\n\n  1.5\twalk-left  \r\n3 stand\n", error);
  // The comment, the empty line, the tab, the surrounding spaces and the CR are all skipped, which
  // leaves three segments.
  ASSERT_TRUE(scenario) << error;
  ASSERT_EQ(scenario->segments.size(), 3u);
  EXPECT_EQ(scenario->segments[1].seconds, 1.5);
  EXPECT_EQ(scenario->segments[1].gait, Gait::kWalkLeft);
  EXPECT_FALSE(scenario->repeats);
}

// The cases cover a missing or unknown gait, a negative, zero or NaN time, a missing space, and
// texts with no segment at all. Each must be rejected with a message.
TEST(ScenarioScript, RejectsBadLinesNamingTheLine) {
  for (const char* text : {"walk 2", "2 run", "-1 walk", "0 walk", "2walk", "2", "nan walk", "",
                           "# only a comment\n"}) {
    SCOPED_TRACE(text);
    std::string error;
    EXPECT_FALSE(parseScenarioScript(text, error));
    EXPECT_FALSE(error.empty());
  }
  std::string error;
  EXPECT_FALSE(parseScenarioScript("1 stand\n\n2 jog\n", error));
  EXPECT_NE(error.find("line 3"), std::string::npos) << error;
}

TEST(Scenario, PlaysOnceKeepingTheLastGaitOrRepeats) {
  Scenario script{{{2.0, Gait::kEmpty}, {3.0, Gait::kWalk}}, false};
  EXPECT_EQ(script.gaitAt(0.0), Gait::kEmpty);
  EXPECT_EQ(script.gaitAt(1.99), Gait::kEmpty);
  EXPECT_EQ(script.gaitAt(2.0), Gait::kWalk);
  EXPECT_EQ(script.gaitAt(100.0), Gait::kWalk);
  script.repeats = true;
  // When repeating, the 5 s script maps 5.5 to 0.5 (empty) and 8.0 to 3.0 (walk).
  EXPECT_EQ(script.gaitAt(5.5), Gait::kEmpty);
  EXPECT_EQ(script.gaitAt(8.0), Gait::kWalk);
}

TEST(Scenario, DemoStartsEmptyForTwoSecondsAndVisitsEveryGait) {
  const Scenario demo = demoScenario();
  // The program zeroes the cells 0.5 s after it opens the port: nobody may stand on them then.
  EXPECT_EQ(demo.gaitAt(0.0), Gait::kEmpty);
  EXPECT_EQ(demo.gaitAt(1.99), Gait::kEmpty);
  EXPECT_NE(demo.gaitAt(2.0), Gait::kEmpty);
  for (const Gait gait : kAllGaits) {
    bool seen = false;
    for (const auto& segment : demo.segments) {
      seen = seen || segment.gait == gait;
    }
    EXPECT_TRUE(seen) << gaitName(gait);
  }
  EXPECT_TRUE(demo.repeats);
}

TEST(GaitName, RoundTripsEveryGait) {
  for (const Gait gait : kAllGaits) {
    EXPECT_EQ(gaitFromName(gaitName(gait)), gait);
  }
  // Names are matched exactly, so a capitalised name gives no gait.
  EXPECT_FALSE(gaitFromName("Walk"));
}

TEST(KeyDecoder, MapsArrowSequencesAndLetters) {
  struct Case {
    std::string bytes;
    Gait gait;
  };
  const Case cases[] = {
      {"\x1b[A", Gait::kWalk},     {"\x1bOA", Gait::kWalk},      {"\x1b[B", Gait::kBack},
      {"\x1b[D", Gait::kWalkLeft}, {"\x1b[C", Gait::kWalkRight}, {"a", Gait::kSideLeft},
      {"d", Gait::kSideRight},     {"s", Gait::kStand},          {"e", Gait::kEmpty},
      {"o", Gait::kStepOff},       {"w", Gait::kWalk},           {"f", Gait::kShift},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    // A fresh decoder is used for each case, and the action must appear only on the sequence's
    // last byte.
    KeyDecoder decoder;
    std::optional<KeyAction> action;
    for (const char byte : c.bytes) {
      EXPECT_FALSE(action) << "acted before the sequence ended";
      action = decoder.feed(static_cast<unsigned char>(byte));
    }
    ASSERT_TRUE(action);
    EXPECT_FALSE(action->quit);
    EXPECT_EQ(action->gait, c.gait);
  }
  // A single decoder carries its state across calls. After ESC and [, D is the left arrow, and z
  // maps to nothing.
  KeyDecoder decoder;
  EXPECT_TRUE(decoder.feed('q')->quit);
  // The "A" that ends an arrow sequence is not a letter command.
  EXPECT_FALSE(decoder.feed('\x1b'));
  EXPECT_FALSE(decoder.feed('['));
  EXPECT_EQ(decoder.feed('D')->gait, Gait::kWalkLeft);
  EXPECT_FALSE(decoder.feed('z'));
}

std::optional<SimOptions> parse(std::vector<const char*> args, std::string& error) {
  return parseSimOptions(args, error);
}

TEST(SimOptions, DefaultsAndBothValueForms) {
  std::string error;
  // With no arguments, every option takes its default.
  const auto defaults = parse({}, error);
  ASSERT_TRUE(defaults);
  EXPECT_EQ(defaults->port, 3);
  EXPECT_EQ(defaults->rate, 25.0);
  EXPECT_EQ(defaults->counterModulus, 65536);
  EXPECT_EQ(defaults->scenario, "demo");
  EXPECT_TRUE(defaults->realtime);
  EXPECT_FALSE(defaults->duration);
  EXPECT_EQ(defaults->weightKg, 70.0);

  // Both the --name=value and the --name value forms are accepted.
  const auto options =
      parse({"--port=5", "--rate", "200", "--stdout", "--no-realtime", "--duration=1.5",
             "--scenario", "walk", "--seed", "9", "--weight", "52.5", "--truth", "truth.txt"},
            error);
  ASSERT_TRUE(options) << error;
  EXPECT_EQ(options->port, 5);
  EXPECT_EQ(options->rate, 200.0);
  EXPECT_TRUE(options->toStdout);
  EXPECT_FALSE(options->realtime);
  EXPECT_EQ(options->duration, 1.5);
  EXPECT_EQ(options->scenario, "walk");
  EXPECT_EQ(options->seed, 9u);
  EXPECT_EQ(options->weightKg, 52.5);
  EXPECT_EQ(options->truth, "truth.txt");
}

TEST(SimOptions, RejectsBadArguments) {
  const std::vector<std::vector<const char*>> cases = {
      {"--bogus"},
      {"--port"},
      {"--port", "x"},
      {"--port", "-1"},
      {"--rate", "0"},
      {"--rate", "25hz"},
      {"--counter-modulus", "1"},
      {"--counter-modulus", "16777217"},  // beyond what a float counts in ones
      {"--duration", "-1"},
      {"--cadence", "inf"},
      {"--weight", "0"},
      {"--truth", ""},
      {"--play", "walk.rec", "--truth", "truth.txt"},  // a recording knows no truth
      {"--no-realtime"},                               // a pseudo-terminal is read in real time
      {"walk"},
  };
  // Every case must fail and leave an error message.
  for (const auto& args : cases) {
    SCOPED_TRACE(args.front());
    std::string error;
    EXPECT_FALSE(parse(args, error));
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
