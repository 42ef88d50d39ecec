#include "locomotion/walk_state.h"

#include <cmath>
#include <cstddef>

#include "sensor/sensor_link.h"

namespace {

// Not full-precision pi: the heading angle has always been scaled by this
// 12-significant-digit value, and clients compare angles against it.
constexpr double kPi = 3.14159265359;

// Sum of a window, entry 0 first, in single precision.
template <std::size_t N>
float sumInOrder(const std::array<float, N>& window) {
  float sum = window[0];
  for (std::size_t i = 1; i < N; ++i) {
    sum += window[i];
  }
  return sum;
}

template <std::size_t N>
void shiftWindow(std::array<float, N>& window) {
  for (std::size_t i = N - 1; i >= 1; --i) {
    window[i] = window[i - 1];
  }
}

// Arms on a frame where the side's average exceeds its change by more than a
// tenth of a normalized unit; fires (one step) on a later frame where the
// change exceeds the average itself.
void detectStep(float average, float change, bool& armed, std::int32_t& numStep) {
  if (static_cast<double>(average) > static_cast<double>(change) + 0.1) {
    armed = true;
  } else if (armed && change > average) {
    // A total carried over from a settings file may sit at the top of the range; it wraps as
    // 32-bit two's-complement arithmetic does.
    numStep = static_cast<std::int32_t>(static_cast<std::uint32_t>(numStep) + 1u);
    armed = false;
  }
}

}  // namespace

bool WalkState::updateLocomotion(SensorLink& link) {
  // One read of the shared values: the reader thread may store new ones at
  // any moment, and the whole call must work on the same sample.
  const float frameCounter = link.frameCounter.load(std::memory_order_relaxed);
  std::array<float, SensorLink::kFieldCount> raw;
  for (int field = 0; field < SensorLink::kFieldCount; ++field) {
    raw[field] = link.rawValue[field].load(std::memory_order_relaxed);
  }

  std::array<float, kSensorCount> n;  // normalized loads: 5.0 at the calibrated maximum
  for (int k = 0; k < kSensorCount; ++k) {
    const int field = kDeviceFieldOfPosition[k];
    load[k] = raw[field] - link.zeroOffset[field];
    if (load[k] <= 0.0f) {
      load[k] = 0.0f;
    }
    n[k] = load[k] / loadMax[k] * 5.0f;
  }

  leftAverage = (n[3] + n[2] + n[1] + n[0]) * 0.25f;
  rightAverage = (n[7] + n[6] + n[5] + n[4]) * 0.25f;

  frontBackHistory[0] = (n[0] + n[2] + n[4] + n[6]) * 0.25f - (n[1] + n[3] + n[5] + n[7]) * 0.25f;
  frontBackMean = sumInOrder(frontBackHistory) / static_cast<float>(kFrontBackWindow);

  lateralHistory[0] = (n[0] + n[1]) * 0.5f - (n[7] + n[6]) * 0.5f;
  lateralMean = sumInOrder(lateralHistory) / static_cast<float>(kLateralWindow);

  leftDeltaHistory[0] = leftAverage - prevLeftAverage;
  leftChange = std::fabs(leftDeltaHistory[0]);
  rightDeltaHistory[0] = rightAverage - prevRightAverage;
  rightChange = std::fabs(rightDeltaHistory[0]);
  motionLevel = (rightChange + leftChange) * 0.5f;

  leftDeltaMean = sumInOrder(leftDeltaHistory) / static_cast<float>(kDeltaWindow);
  rightDeltaMean = sumInOrder(rightDeltaHistory) / static_cast<float>(kDeltaWindow);

  headingX = lateralMean;
  headingY = frontBackMean;
  headingAngle = static_cast<float>(
      std::atan2(-static_cast<double>(headingX), static_cast<double>(headingY)) / kPi * 180.0);

  // Frame gate: the per-frame work runs once per device frame, however many
  // processing passes see that frame.
  const bool newFrame = std::fabs(frameCounter - lastFrameCounter) == 1.0;
  if (newFrame) {
    if (motionLevel > walkFThreshold) {
      walking = 1;
      detectStep(leftAverage, leftChange, leftArmed, numStep);
      detectStep(rightAverage, rightChange, rightArmed, numStep);
    } else {
      walking = 0;
    }
    prevLeftAverage = leftAverage;
    prevRightAverage = rightAverage;
    shiftWindow(frontBackHistory);
    shiftWindow(lateralHistory);
    shiftWindow(leftDeltaHistory);
    shiftWindow(rightDeltaHistory);
  }

  // Automatic calibration: re-zero while nobody moves, and let the maxima
  // follow the largest loads seen.
  if (autoCalibration == 1) {
    if (walking == 0 && leftDeltaMean == 0.0f && rightDeltaMean == 0.0f) {
      link.captureZero();
    }
    for (int k = 0; k < kSensorCount; ++k) {
      // A corrupt frame's infinite load would stay the maximum for good.
      if (load[k] > loadMax[k] && std::isfinite(load[k])) {
        loadMax[k] = load[k];
      }
    }
  }

  lastFrameCounter = frameCounter;
  return newFrame;
}

void WalkState::forgetSamples() {
  WalkState fresh;
  load = fresh.load;
  walking = fresh.walking;
  leftArmed = fresh.leftArmed;
  rightArmed = fresh.rightArmed;
  leftAverage = fresh.leftAverage;
  prevLeftAverage = fresh.prevLeftAverage;
  leftChange = fresh.leftChange;
  rightAverage = fresh.rightAverage;
  prevRightAverage = fresh.prevRightAverage;
  rightChange = fresh.rightChange;
  motionLevel = fresh.motionLevel;
  leftDeltaHistory = fresh.leftDeltaHistory;
  leftDeltaMean = fresh.leftDeltaMean;
  rightDeltaHistory = fresh.rightDeltaHistory;
  rightDeltaMean = fresh.rightDeltaMean;
  frontBackHistory = fresh.frontBackHistory;
  frontBackMean = fresh.frontBackMean;
  lateralHistory = fresh.lateralHistory;
  lateralMean = fresh.lateralMean;
  headingX = fresh.headingX;
  headingY = fresh.headingY;
  headingAngle = fresh.headingAngle;
  lastFrameCounter = fresh.lastFrameCounter;
}

WalkState& getWalkState() {
  static WalkState* const instance = new WalkState();
  return *instance;
}
