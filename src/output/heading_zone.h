#pragma once

struct WalkState;

// Where the heading angle points, against the four heading thresholds. Every
// output that steers by heading (the emulated keys, the OSC axes) decides its
// direction from this one classification, so they always agree.
enum class HeadingZone {
  kBackward,    // below thresholdL or above thresholdR
  kLeft,        // below thresholdFL (and not backward)
  kRight,       // above thresholdFR (and not backward)
  kAhead,       // strictly between thresholdFL and thresholdFR
  kOnBoundary,  // exactly on thresholdFL or thresholdFR, or a NaN heading
};

// The zone of the current headingAngle, tested in the order of the enum: an
// angle both backward and left of the front boundaries is backward.
HeadingZone headingZone(const WalkState& state);
