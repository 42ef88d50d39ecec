/*
 * Drives the real parser and walking state with frames from a simulated gait. Engine connects its
 * link, loads the default settings and runs a fixed number of update passes after each line feed.
 * runGait plays an empty warm-up, zeroes the cells, lets the gait settle, and then tallies
 * walking, heading zones and step counts over the measured stretch.
 */
#include "engine_harness.h"

#include <string>

#include "frame_text.h"
#include "settings/settings_file.h"

namespace {

constexpr double kRate = 25.0;  // frames per second, the device's default
constexpr int kPassesPerFrame = 3;

}  // namespace

Engine::Engine() {
  link.connected.store(1);
  loadSettingsFromText(state, "");  // the defaults of a first start
}

void Engine::feed(std::string_view bytes) {
  for (const char byte : bytes) {
    parser.feed(static_cast<unsigned char>(byte));
    if (byte == '\n') {
      for (int pass = 0; pass < kPassesPerFrame; ++pass) {
        state.updateLocomotion(link);
      }
    }
  }
}

GaitRun runGait(Gait gait, double seconds, std::uint32_t seed, double settleSeconds,
                double cadence) {
  GaitModel model(seed, cadence);
  Engine engine;
  std::int64_t counter = 1;
  std::string frame;
  auto play = [&](Gait now, double duration, GaitRun* run) {
    // The duration is truncated to whole frames, so 2.0 s gives 50 frames and 30 s gives 750.
    const int frames = static_cast<int>(duration * kRate);
    for (int i = 0; i < frames; ++i) {
      frame.clear();
      appendFrame(model.advance(now, 1.0 / kRate), counter++, frame);
      engine.feed(frame);
      if (run != nullptr) {
        ++run->frames;
        if (engine.state.walking == 1) {
          const float angle = engine.state.headingAngle;
          ++run->walkingFrames;
          run->meanHeading += angle;
          run->headingLeftFrames += angle < -45.0f;
          run->headingRightFrames += angle > 45.0f;
          // An angle below -120 is also below -45, so a backward frame is counted as a left frame
          // as well.
          run->headingBackFrames += angle < -120.0f || angle > 120.0f;
        }
      }
    }
  };

  play(Gait::kEmpty, 2.0, nullptr);
  engine.link.captureZero();
  play(gait, settleSeconds, nullptr);

  GaitRun run;
  const int stepsBefore = engine.state.numStep;
  // Discards the truth gathered during warm-up and settling, so only the foot lifts of the
  // measured stretch are counted.
  model.takeTruth();
  play(gait, seconds, &run);
  run.countedSteps = engine.state.numStep - stepsBefore;
  for (const TruthEvent& event : model.takeTruth()) {
    run.simulatedSteps += event.kind == TruthKind::kOff;
  }
  if (run.walkingFrames > 0) {
    run.meanHeading /= run.walkingFrames;
  }
  return run;
}
