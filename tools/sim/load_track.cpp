/*
 * Samples a foot's keyed load and roll at a time that only moves forward, easing the load between
 * keys.
 */
#include "load_track.h"

#include <cmath>
#include <numbers>

namespace {

double eased(Ease ease, double x) {
  switch (ease) {
    case Ease::kSmooth:
      return x * x * (3.0 - 2.0 * x);
    case Ease::kRise:
      return std::sin(std::numbers::pi / 2.0 * x);
    case Ease::kFall:
      return 1.0 - std::cos(std::numbers::pi / 2.0 * x);
  }
  return x;
}

}  // namespace

LoadTrack::Value LoadTrack::at(double seconds) {
  // Afterwards the front key is the latest one at or before `seconds`.
  while (keys_.size() > 1 && keys_[1].seconds <= seconds) {
    keys_.pop_front();
  }
  const Key& from = keys_.front();
  if (keys_.size() == 1 || seconds <= from.seconds) {
    return {from.load, from.roll};
  }
  const Key& to = keys_[1];
  // The loop left to.seconds above `seconds`, so the span is positive.
  const double x = (seconds - from.seconds) / (to.seconds - from.seconds);
  return {from.load + (to.load - from.load) * eased(to.ease, x),
          from.roll + (to.roll - from.roll) * x};
}
