#pragma once

#include <string_view>

#include "gait_model.h"
#include "locomotion/walk_state.h"
#include "sensor/frame_parser.h"
#include "sensor/sensor_link.h"

// The engine as the program runs it: a parser filling a connected link, and
// the walking state updated on several processing passes per device frame,
// with the settings a fresh settings file gives.
struct Engine {
  SensorLink link;
  WalkState state;
  FrameParser parser{link};

  Engine();

  // Feeds device bytes; after each frame's line feed runs the passes that
  // the 1 ms main loop would run before the next frame arrives.
  void feed(std::string_view bytes);
};

// What the engine made of a stretch of one gait.
struct GaitRun {
  int frames = 0;
  int walkingFrames = 0;
  int headingLeftFrames = 0;   // walking, heading below -45 degrees
  int headingRightFrames = 0;  // walking, heading above 45 degrees
  int headingBackFrames = 0;   // walking, heading beyond -120 or 120 degrees
  double meanHeading = 0.0;    // over walking frames, degrees
  int countedSteps = 0;        // numStep growth
  int simulatedSteps = 0;      // feet the model lifted off the platform

  double walkingShare() const { return frames == 0 ? 0.0 : double(walkingFrames) / frames; }
  double share(int count) const { return walkingFrames == 0 ? 0.0 : double(count) / walkingFrames; }
};

// Runs the model with nobody on the platform for two seconds, zeroes the
// cells as the program does after connecting, lets the person step on and
// settle into `gait` for `settleSeconds`, then measures `seconds` of it.
// `cadence` is in steps per second.
GaitRun runGait(Gait gait, double seconds, std::uint32_t seed, double settleSeconds = 2.0,
                double cadence = 1.8);
