#include "sensor/frame_watch.h"

void FrameWatch::observePass(bool newFrame, std::int64_t nowMs) {
  if (newFrame) {
    lastFrameMs_ = nowMs;
  }
  inputLive_ = lastFrameMs_ && nowMs - *lastFrameMs_ < kStallTimeoutMs;
}

void FrameWatch::forgetFrames() {
  lastFrameMs_.reset();
  inputLive_ = false;
}
