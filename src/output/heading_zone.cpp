#include "output/heading_zone.h"

#include "locomotion/walk_state.h"

// A NaN heading fails every comparison and so lands on the boundary.
HeadingZone headingZone(const WalkState& state) {
  const float heading = state.headingAngle;  // degrees
  if (heading < state.thresholdL || heading > state.thresholdR) {
    return HeadingZone::kBackward;
  }
  if (heading < state.thresholdFL) {
    return HeadingZone::kLeft;
  }
  if (heading > state.thresholdFR) {
    return HeadingZone::kRight;
  }
  if (heading > state.thresholdFL && heading < state.thresholdFR) {
    return HeadingZone::kAhead;
  }
  return HeadingZone::kOnBoundary;
}
