#include "sensor/frame_watch.h"

#include <gtest/gtest.h>

namespace {

TEST(FrameWatch, InputIsLiveFromTheFirstNewFrameUntilFramesStopForTheStallTime) {
  FrameWatch watch;
  EXPECT_FALSE(watch.inputLive());
  watch.observePass(false, 1000);
  EXPECT_FALSE(watch.inputLive()) << "no frame yet";

  watch.observePass(true, 1000);
  EXPECT_TRUE(watch.inputLive());
  // Passes that see the same frame again, up to just before the stall time.
  watch.observePass(false, 1001);
  EXPECT_TRUE(watch.inputLive());
  watch.observePass(false, 1000 + FrameWatch::kStallTimeoutMs - 1);
  EXPECT_TRUE(watch.inputLive());
  watch.observePass(false, 1000 + FrameWatch::kStallTimeoutMs);
  EXPECT_FALSE(watch.inputLive()) << "stalled";
  watch.observePass(false, 60000);
  EXPECT_FALSE(watch.inputLive());

  // The next frame brings it back at once.
  watch.observePass(true, 60001);
  EXPECT_TRUE(watch.inputLive());
}

TEST(FrameWatch, StallTimeSpansSeveralFramesOfASlowDevice) {
  constexpr std::int64_t kFramePeriodMs = 1000 / 25;
  static_assert(FrameWatch::kStallTimeoutMs >= 3 * kFramePeriodMs);
  // A 25 Hz device with one frame lost now and then stays live.
  FrameWatch watch;
  for (std::int64_t now = 0; now < 2000; ++now) {
    const bool lostFrame = now % 400 == 0;
    watch.observePass(now % kFramePeriodMs == 0 && !lostFrame, now);
    if (now >= kFramePeriodMs) {
      ASSERT_TRUE(watch.inputLive()) << now;
    }
  }
}

TEST(FrameWatch, ForgottenFramesLeaveInputDeadUntilTheNextFrame) {
  FrameWatch watch;
  watch.observePass(true, 10);
  watch.forgetFrames();
  EXPECT_FALSE(watch.inputLive());
  watch.observePass(false, 11);
  EXPECT_FALSE(watch.inputLive()) << "a frame of the lost link does not count";
  watch.observePass(true, 12);
  EXPECT_TRUE(watch.inputLive());
}

}  // namespace
