#include "ui/repaint_gate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Shown {
  int number = 0;
  std::string text;
  bool operator==(const Shown&) const = default;
};

// One look at the gate: what the window would show, when, and whether it is shown.
struct Look {
  Shown now;
  std::int64_t atMs;
  bool due;
};

TEST(RepaintGate, ShowsChangesAtMostOnceAScreenFrameAndNothingUnchanged) {
  const std::vector<Look> looks = {
      {{1, "a"}, 1000, true},                      // the first look shows
      {{1, "a"}, 1000 + kRepaintPeriodMs, false},  // unchanged: nothing
      {{2, "a"}, 1020, true},                      // changed, a frame after the last showing
      {{3, "a"}, 1021, false},                     // changed within the frame: waits
      {{4, "a"}, 1020 + kRepaintPeriodMs - 1, false},
      {{4, "b"}, 1020 + kRepaintPeriodMs, true},   // the newest, once the frame passed
      {{4, "b"}, 2000, false},
      {{4, "c"}, 2000, true},                      // any field counts
  };
  RepaintGate<Shown> gate;
  for (const Look& look : looks) {
    SCOPED_TRACE(look.atMs);
    EXPECT_EQ(gate.due(look.now, look.atMs), look.due);
    if (look.due) {
      gate.shown(look.now, look.atMs);
    }
  }
  EXPECT_EQ(gate.lastShown(), (Shown{4, "c"}));
}

TEST(RepaintGate, AfterForgettingShowsAtOnce) {
  RepaintGate<Shown> gate;
  gate.shown({1, "a"}, 1000);
  gate.forget();
  EXPECT_FALSE(gate.lastShown());
  EXPECT_TRUE(gate.due({1, "a"}, 1001));
}

}  // namespace
