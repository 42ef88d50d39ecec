#include "app/device.h"

#include <algorithm>
#include <atomic>

#include "locomotion/walk_state.h"
#include "platform/platform.h"
#include "sensor/sensor_link.h"
#include "sensor/serial_reader.h"

Device::Device(Platform& platform, SensorLink& link, WalkState& state)
    : platform_(platform), link_(link), state_(state) {
  link_.reset();
}

bool Device::connected() const {
  return link_.connected.load(std::memory_order_relaxed) != 0;
}

std::string Device::portFailure() const {
  return connected() ? std::string() : platform_.serialPort.openFailure();
}

bool Device::inputLive() const {
  return link_.zeroOnFrame && frames_.inputLive();
}

void Device::connect() {
  if (connected()) {
    return;
  }
  openPort(link_, state_.comID, platform_.serialPort, platform_.sleeper,
           platform_.windows.wakeSignal());
  nextAttemptMs_ = platform_.sleeper.nowMilliseconds() + kReconnectIntervalMs;
  if (connected()) {
    // What the last connection's frames left in the windows and detectors would be judged
    // together with this one's first frames.
    state_.forgetSamples();
    frames_.forgetFrames();
  }
}

DevicePass Device::poll(std::int64_t nowMs, Attempts attempts) {
  DevicePass pass;
  if (letGoOfLostLine()) {
    pass.lost = true;
    pass.connectionChanged = true;
    nextAttemptMs_ = nowMs + kReconnectIntervalMs;
  } else if (attempts == Attempts::kWhenDue && !connected() && nowMs >= nextAttemptMs_) {
    connect();
    pass.attempted = true;
    pass.connectionChanged = connected();
    // The attempt may have waited for the first zero.
    nowMs = platform_.sleeper.nowMilliseconds();
  }
  pass.atMs = nowMs;
  if (!connected()) {
    return pass;
  }
  zeroOnFirstFrame();
  pass.sampled = true;
  const float lastCounter = state_.lastFrameCounter;
  state_.updateLocomotion(link_);
  pass.newFrame = link_.frameReceived.load(std::memory_order_acquire) != 0 &&
                  state_.lastFrameCounter != lastCounter;
  frames_.observePass(pass.newFrame, nowMs);
  pass.inputLive = inputLive();
  return pass;
}

int Device::msUntilNextPass(std::int64_t nowMs) const {
  if (connected()) {
    return kPassPeriodMs;
  }
  return static_cast<int>(
      std::clamp<std::int64_t>(nextAttemptMs_ - nowMs, 0, kReconnectIntervalMs));
}

// The reader found the device gone: the port is let go at once, and no earlier frame counts.
bool Device::letGoOfLostLine() {
  if (link_.lineLost.load(std::memory_order_acquire) == 0) {
    return false;
  }
  closeLostPort(link_);
  frames_.forgetFrames();
  return true;
}

// A device that was silent while the port's first zero was taken: its reset values were taken
// for the zero, so the first whole frame it sends is.
void Device::zeroOnFirstFrame() {
  if (!link_.zeroOnFrame && link_.frameReceived.load(std::memory_order_acquire) != 0) {
    link_.captureZero();
  }
}
