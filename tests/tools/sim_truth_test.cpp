// The simulated walker's ground truth against its own readings: what a
// detector benchmark takes for granted.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "gait_model.h"
#include "locomotion/walk_state.h"

namespace {

constexpr double kUnitsPerKg = 10.0;  // device units per kg on a full-sensitivity cell

// A script of gaits, each for some seconds.
struct Stretch {
  Gait gait;
  double seconds;
};

// What a run of the model gave: the readings frame by frame, and the truth.
struct WalkerRun {
  double frameSeconds = 0.0;
  std::vector<Readings> frames;  // frame n shows the moment (n + 1) * frameSeconds
  std::vector<TruthEvent> truth;
};

WalkerRun runWalker(const Walker& walker, double rate, const std::vector<Stretch>& script) {
  GaitModel model(walker);
  WalkerRun run;
  run.frameSeconds = 1.0 / rate;
  for (const Stretch& stretch : script) {
    for (int i = 0; i < static_cast<int>(std::lround(stretch.seconds * rate)); ++i) {
      run.frames.push_back(model.advance(stretch.gait, run.frameSeconds));
      const auto events = model.takeTruth();
      run.truth.insert(run.truth.end(), events.begin(), events.end());
    }
  }
  return run;
}

int footIndex(SimFoot foot) {
  return foot == SimFoot::kLeft ? 0 : 1;
}

// Each foot's load in device units as its four cells show it, against the
// readings of the first (empty) second, taking every cell's gain as nominal.
std::array<double, 2> footLoads(const Readings& frame, const Readings& zero) {
  constexpr std::array<double, 8> kSensitivity = {0.5, 1, 1, 1, 1, 1, 1, 0.5};
  std::array<double, 2> feet{};
  for (int position = 0; position < 8; ++position) {
    const int field = kDeviceFieldOfPosition[position];
    feet[position / 4] += (frame[field] - zero[field]) / kSensitivity[position];
  }
  return feet;
}

Readings meanOf(const std::vector<Readings>& frames, std::size_t count) {
  Readings mean{};
  for (std::size_t i = 0; i < count; ++i) {
    for (std::size_t field = 0; field < mean.size(); ++field) {
      mean[field] += frames[i][field] / static_cast<float>(count);
    }
  }
  return mean;
}

// The stretches of time a foot spent on the platform, from its truth events.
struct Contact {
  double from;
  double to;
};

std::array<std::vector<Contact>, 2> contactsOf(const std::vector<TruthEvent>& truth, double end) {
  std::array<std::vector<Contact>, 2> contacts;
  for (const TruthEvent& event : truth) {
    auto& foot = contacts[footIndex(event.foot)];
    if (event.kind == TruthKind::kDown) {
      EXPECT_TRUE(foot.empty() || foot.back().to <= event.seconds) << "down twice";
      foot.push_back({event.seconds, end});
    } else if (event.kind == TruthKind::kOff) {
      EXPECT_FALSE(foot.empty() || foot.back().to != end) << "off while off";
      if (!foot.empty()) {
        foot.back().to = event.seconds;
      }
    }
  }
  return contacts;
}

// The segments of one activity, from its start and end events.
std::vector<Contact> segmentsOf(const std::vector<TruthEvent>& truth, std::string_view activity) {
  std::vector<Contact> segments;
  for (const TruthEvent& event : truth) {
    if (event.activity == activity && event.kind == TruthKind::kStart) {
      segments.push_back({event.seconds, event.seconds});
    } else if (event.activity == activity && event.kind == TruthKind::kEnd) {
      segments.back().to = event.seconds;
    }
  }
  return segments;
}

const std::vector<Stretch> kEveryActivity = {
    {Gait::kEmpty, 2.0},     {Gait::kStand, 3.0},    {Gait::kWalk, 6.0},
    {Gait::kShift, 6.0},     {Gait::kWalkLeft, 4.0}, {Gait::kBack, 4.0},
    {Gait::kSideRight, 3.0}, {Gait::kStand, 2.0},    {Gait::kStepOff, 4.0},
};

struct WalkerCase {
  Walker walker;
  double rate;  // frames per second
};

const WalkerCase kWalkers[] = {
    {{1, 50.0, 0.8}, 25.0},  {{2, 70.0, 1.8}, 25.0},  {{3, 110.0, 2.6}, 25.0},
    {{4, 60.0, 1.2}, 100.0}, {{5, 95.0, 2.2}, 100.0}, {{6, 80.0, 1.6}, 50.0},
};

TEST(WalkerTruth, AFootOffCarriesNothingAndAFootDownCarriesLoad) {
  // Noise and the cells' gains are all that may show on an unloaded foot; a
  // foot down for a moment carries at least 2 % of the body weight.
  constexpr double kNoiseUnits = 8.0;
  constexpr double kSettled = 0.05;  // seconds after a contact begins and before it ends
  for (const WalkerCase& c : kWalkers) {
    SCOPED_TRACE(testing::Message() << "seed " << c.walker.seed << ", " << c.rate << " Hz");
    const WalkerRun run = runWalker(c.walker, c.rate, kEveryActivity);
    const double end = static_cast<double>(run.frames.size()) * run.frameSeconds;
    const auto contacts = contactsOf(run.truth, end + 1.0);
    const Readings zero = meanOf(run.frames, static_cast<std::size_t>(c.rate));
    const double weight = c.walker.weightKg * kUnitsPerKg;
    int loadedFrames = 0;
    for (std::size_t n = 0; n < run.frames.size(); ++n) {
      const double now = static_cast<double>(n + 1) * run.frameSeconds;
      const auto loads = footLoads(run.frames[n], zero);
      for (const int foot : {0, 1}) {
        const auto& stretches = contacts[foot];
        const bool down = std::any_of(stretches.begin(), stretches.end(), [now](const Contact& s) {
          return s.from <= now && now < s.to;
        });
        const bool settled = std::any_of(
            stretches.begin(), stretches.end(),
            [now](const Contact& s) { return s.from + kSettled <= now && now < s.to - kSettled; });
        if (!down) {
          ASSERT_LT(std::abs(loads[foot]), kNoiseUnits) << "foot " << foot << " at " << now;
        } else if (settled) {
          ASSERT_GT(loads[foot], 0.02 * weight) << "foot " << foot << " at " << now;
          ++loadedFrames;
        }
      }
    }
    EXPECT_GT(loadedFrames, static_cast<int>(c.rate) * 20);
  }
}

TEST(WalkerTruth, ActivitiesFollowEachOtherAtTheMomentsTheFeetMark) {
  const WalkerRun run = runWalker({7, 70.0, 1.8}, 25.0, kEveryActivity);
  std::vector<std::string> order;
  std::string_view open;
  for (std::size_t i = 0; i < run.truth.size(); ++i) {
    const TruthEvent& event = run.truth[i];
    if (i > 0) {
      EXPECT_LE(run.truth[i - 1].seconds, event.seconds) << "in time order";
    }
    if (event.kind == TruthKind::kEnd) {
      EXPECT_EQ(event.activity, open);
      ASSERT_LT(i + 1, run.truth.size());
      EXPECT_EQ(run.truth[i + 1].kind, TruthKind::kStart) << "the next begins as one ends";
      EXPECT_EQ(run.truth[i + 1].seconds, event.seconds);
    }
    if (event.kind != TruthKind::kStart) {
      continue;
    }
    open = event.activity;
    order.emplace_back(event.activity);
    // The foot event that marks this start, at the same moment.
    auto marked = [&](TruthKind kind) {
      return std::any_of(run.truth.begin(), run.truth.end(), [&](const TruthEvent& other) {
        return other.kind == kind && other.seconds == event.seconds;
      });
    };
    if (event.activity == kStepOnActivity) {
      EXPECT_TRUE(marked(TruthKind::kDown)) << "step-on starts as the first foot lands";
    }
    if (event.activity == "step-off" || event.activity == "walk" || event.activity == "empty") {
      EXPECT_TRUE(event.seconds == 0.0 || marked(TruthKind::kOff)) << event.activity;
    }
  }
  // A walk ends with a landing: its end shares its moment with a foot down.
  for (const Contact& walk : segmentsOf(run.truth, "walk")) {
    EXPECT_TRUE(std::any_of(run.truth.begin(), run.truth.end(), [&](const TruthEvent& event) {
      return event.kind == TruthKind::kDown && event.seconds == walk.to;
    }));
  }
  const std::vector<std::string> expected = {"empty", "step-on",  "stand",     "walk", "stand",
                                             "shift", "stand",    "walk-left", "back", "side-right",
                                             "stand", "step-off", "empty"};
  EXPECT_EQ(order, expected);
}

TEST(WalkerTruth, DoubleSupportShrinksAsTheCadenceRises) {
  double previousDoubleSupport = 1e9;
  for (const double cadence : {0.8, 1.4, 2.0, 2.6}) {
    SCOPED_TRACE(cadence);
    const WalkerRun run = runWalker(
        {8, 70.0, cadence}, 100.0, {{Gait::kEmpty, 1.0}, {Gait::kWalk, 40.0}, {Gait::kStand, 2.0}});
    const Contact walk = segmentsOf(run.truth, "walk").at(0);
    const auto contacts = contactsOf(run.truth, 1e9);
    // Time with both feet down, and the stance of each foot, inside the walk.
    double both = 0.0;
    double stance = 0.0;
    int stances = 0;
    for (const Contact& left : contacts[0]) {
      for (const Contact& right : contacts[1]) {
        both += std::max(0.0, std::min({left.to, right.to, walk.to}) -
                                  std::max({left.from, right.from, walk.from}));
      }
    }
    for (const auto& foot : contacts) {
      for (const Contact& contact : foot) {
        if (contact.from > walk.from && contact.to < walk.to) {
          stance += contact.to - contact.from;
          ++stances;
        }
      }
    }
    const double duty = stance / stances * cadence / 2.0;  // stance over stride
    const double doubleSupport = both / (walk.to - walk.from);
    EXPECT_LT(doubleSupport, previousDoubleSupport);
    previousDoubleSupport = doubleSupport;
    const double expectedDuty = 0.70 - (cadence - 0.8) / 1.8 * 0.15;
    EXPECT_NEAR(duty, expectedDuty, 0.02);
  }
}

TEST(WalkerTruth, StepsMatchTheCadenceOverTheWalk) {
  for (const double cadence : {0.8, 1.2, 1.8, 2.6}) {
    for (const double weight : {50.0, 110.0}) {
      SCOPED_TRACE(testing::Message() << cadence << " steps/s, " << weight << " kg");
      const WalkerRun run =
          runWalker({9, weight, cadence}, 50.0,
                    {{Gait::kEmpty, 1.0}, {Gait::kWalk, 30.0}, {Gait::kStand, 3.0}});
      const Contact walk = segmentsOf(run.truth, "walk").at(0);
      const auto steps = std::count_if(run.truth.begin(), run.truth.end(), [](const TruthEvent& e) {
        return e.kind == TruthKind::kOff;
      });
      // A walk starts with a lift and ends with a landing: one lift per step.
      const double expected = cadence * (walk.to - walk.from);
      EXPECT_NEAR(static_cast<double>(steps), expected, 1.0 + 0.03 * expected);
    }
  }
}

TEST(WalkerTruth, WeightShiftsNeverLiftAFootYetReachTheirExtremes) {
  for (const std::uint32_t seed : {10u, 11u, 12u}) {
    SCOPED_TRACE(seed);
    const Walker walker{seed, 75.0, 1.8};
    const WalkerRun run =
        runWalker(walker, 50.0, {{Gait::kEmpty, 1.0}, {Gait::kStand, 3.0}, {Gait::kShift, 40.0}});
    const Contact shift = segmentsOf(run.truth, "shift").at(0);
    for (const TruthEvent& event : run.truth) {
      EXPECT_FALSE(event.kind == TruthKind::kOff && event.seconds >= shift.from) << event.seconds;
    }
    const Readings zero = meanOf(run.frames, 50);
    double lightest = 1.0;
    for (std::size_t n = 0; n < run.frames.size(); ++n) {
      if ((static_cast<double>(n) + 1.0) / 50.0 > shift.from) {
        const auto loads = footLoads(run.frames[n], zero);
        lightest = std::min(lightest, std::min(loads[0], loads[1]) / (loads[0] + loads[1]));
      }
    }
    // Down to a few % at the most, never nothing; and well past mere sway.
    EXPECT_GT(lightest, 0.03);
    EXPECT_LT(lightest, 0.25);
  }
}

TEST(WalkerTruth, SameWalkerSameFramesAndTruthOtherSeedOthers) {
  const std::vector<Stretch> script = {
      {Gait::kEmpty, 1.0}, {Gait::kWalk, 5.0}, {Gait::kStand, 2.0}};
  const WalkerRun first = runWalker({21, 70.0, 1.8}, 25.0, script);
  const WalkerRun again = runWalker({21, 70.0, 1.8}, 25.0, script);
  const WalkerRun other = runWalker({22, 70.0, 1.8}, 25.0, script);
  EXPECT_EQ(first.frames, again.frames);
  EXPECT_EQ(first.truth, again.truth);
  EXPECT_NE(first.frames, other.frames);
  EXPECT_NE(first.truth, other.truth);
}

TEST(WalkerTruth, LinesOfTheTruthFile) {
  EXPECT_EQ(truthLine({12.34, TruthKind::kOff, SimFoot::kLeft, {}}), "12.3400 off left");
  EXPECT_EQ(truthLine({0.5, TruthKind::kDown, SimFoot::kRight, {}}), "0.5000 down right");
  EXPECT_EQ(truthLine({3.0, TruthKind::kStart, SimFoot::kLeft, "walk-left"}),
            "3.0000 start walk-left");
  EXPECT_EQ(truthLine({7.00006, TruthKind::kEnd, SimFoot::kLeft, "step-on"}), "7.0001 end step-on");
}

}  // namespace
