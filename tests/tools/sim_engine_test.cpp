// The simulated platform fed through the real engine with its default
// settings at 25 Hz: it must walk, count steps and turn as its gait says.

#include <gtest/gtest.h>

#include <cmath>

#include "engine_harness.h"

namespace {

constexpr double kMeasuredSeconds = 30.0;

void expectStepsCounted(const GaitRun& run) {
  EXPECT_GT(run.simulatedSteps, 40);
  EXPECT_LE(std::abs(run.countedSteps - run.simulatedSteps), run.simulatedSteps / 10)
      << run.countedSteps << " counted for " << run.simulatedSteps << " simulated";
}

TEST(SimulatedPlatform, WalkingForwardWalksAndCountsEachStepHeadingAhead) {
  for (const std::uint32_t seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    const GaitRun run = runGait(Gait::kWalk, kMeasuredSeconds, seed);
    EXPECT_GT(run.walkingShare(), 0.8);
    expectStepsCounted(run);
    // Straight ahead: the heading stays between the two turn thresholds.
    EXPECT_LT(run.share(run.headingLeftFrames + run.headingRightFrames), 0.1);
    EXPECT_LT(std::abs(run.meanHeading), 10.0);
  }
}

TEST(SimulatedPlatform, TurnsAndBackwardWalkingMoveTheHeadingPastTheThresholds) {
  struct Case {
    Gait gait;
    int GaitRun::*zoneFrames;  // the frames that must dominate
    double minShare;
  };
  const Case cases[] = {
      {Gait::kWalkLeft, &GaitRun::headingLeftFrames, 0.75},
      {Gait::kWalkRight, &GaitRun::headingRightFrames, 0.75},
      {Gait::kSideLeft, &GaitRun::headingLeftFrames, 0.95},
      {Gait::kSideRight, &GaitRun::headingRightFrames, 0.95},
      {Gait::kBack, &GaitRun::headingBackFrames, 0.95},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(gaitName(c.gait));
    const GaitRun run = runGait(c.gait, kMeasuredSeconds, 5);
    EXPECT_GT(run.walkingShare(), 0.8);
    expectStepsCounted(run);
    EXPECT_GT(run.share(run.*c.zoneFrames), c.minShare);
  }
}

TEST(SimulatedPlatform, TurnsNeverReachTheBackwardZone) {
  // A forward turn must not make the engine turn the person round.
  for (const Gait gait : {Gait::kWalkLeft, Gait::kWalkRight}) {
    SCOPED_TRACE(gaitName(gait));
    const GaitRun run = runGait(gait, kMeasuredSeconds, 6);
    EXPECT_EQ(run.headingBackFrames, 0);
  }
}

TEST(SimulatedPlatform, StandingEmptyAndSteppedOffPlatformsNeverWalk) {
  for (const Gait gait : {Gait::kStand, Gait::kEmpty, Gait::kStepOff}) {
    for (const std::uint32_t seed : {1u, 2u}) {
      SCOPED_TRACE(gaitName(gait));
      const GaitRun run = runGait(gait, kMeasuredSeconds, seed);
      EXPECT_EQ(run.walkingFrames, 0);
      EXPECT_EQ(run.countedSteps, 0);
      EXPECT_EQ(run.simulatedSteps, 0);
    }
  }
}

TEST(SimulatedPlatform, StepsCountedAtEveryUsualCadence) {
  for (const double cadence : {1.2, 1.8, 2.4}) {
    SCOPED_TRACE(cadence);
    const GaitRun run = runGait(Gait::kWalk, kMeasuredSeconds, 4, 2.0, cadence);
    EXPECT_GT(run.walkingShare(), 0.8);
    EXPECT_LE(std::abs(run.countedSteps - run.simulatedSteps), run.simulatedSteps / 10);
  }
}

}  // namespace
