#include "sensor/sensor_link.h"

void SensorLink::reset() {
  connected.store(0, std::memory_order_relaxed);
  lineLost.store(0, std::memory_order_relaxed);
  portNumber = -1;
  portHandle = nullptr;
  for (auto& value : rawValue) {
    value.store(-1.0f, std::memory_order_relaxed);
  }
  frameCounter.store(0.0f, std::memory_order_relaxed);
  frameReceived.store(0, std::memory_order_relaxed);
  zeroOffset.fill(0.0f);
  zeroOnFrame = false;
  readerThreadId = {};
}

void SensorLink::captureZero() {
  if (connected.load(std::memory_order_relaxed) != 1) {
    return;
  }
  const bool frameReceivedBefore = frameReceived.load(std::memory_order_acquire) != 0;
  for (int field = 0; field < kFieldCount; ++field) {
    zeroOffset[field] = rawValue[field].load(std::memory_order_relaxed);
  }
  zeroOnFrame = zeroOnFrame || frameReceivedBefore;
}

SensorLink& getSensorLink() {
  static SensorLink* const instance = new SensorLink();
  return *instance;
}
