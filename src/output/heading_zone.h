#pragma once

struct WalkState;

// Where the heading angle points, against the four heading thresholds: the
// zone the flag model follows, and the zones the steady model chooses among.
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
