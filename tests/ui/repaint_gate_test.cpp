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
      // The first look shows; unchanged, nothing shows.
      {{1, "a"}, 1000, true},
      {{1, "a"}, 1000 + kRepaintPeriodMs, false},
      // A change a frame after the last showing shows; one within the frame waits, and the
      // newest shows once the frame passed.
      {{2, "a"}, 1020, true},
      {{3, "a"}, 1021, false},
      {{4, "a"}, 1020 + kRepaintPeriodMs - 1, false},
      {{4, "b"}, 1020 + kRepaintPeriodMs, true},
      // Any field counts.
      {{4, "b"}, 2000, false},
      {{4, "c"}, 2000, true},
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

TEST(RepaintGate, AWindowMayAskForALongerPeriod) {
  RepaintGate<Shown> gate;
  gate.shown({1, "a"}, 1000);
  EXPECT_FALSE(gate.due({2, "a"}, 1000 + kRepaintPeriodMs, 100));
  EXPECT_FALSE(gate.due({2, "a"}, 1099, 100));
  EXPECT_TRUE(gate.due({2, "a"}, 1100, 100));
  EXPECT_FALSE(gate.due({1, "a"}, 1100, 100)) << "nothing changed";
}

TEST(RepaintGate, AfterForgettingShowsAtOnce) {
  RepaintGate<Shown> gate;
  gate.shown({1, "a"}, 1000);
  gate.forget();
  EXPECT_FALSE(gate.lastShown());
  EXPECT_TRUE(gate.due({1, "a"}, 1001));
}

}  // namespace
