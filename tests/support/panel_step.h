#pragma once

// A float setting after one step of its panel button, as the panel takes it: widened, stepped
// in double precision, stored as float again.
inline float stepped(float value, double step) {
  return static_cast<float>(static_cast<double>(value) + step);
}
