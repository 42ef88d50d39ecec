#include "simulated_walker_port.h"

#include <algorithm>
#include <cstring>
#include <thread>

#include "frame_text.h"
#include "sim_options.h"

namespace {

// The walker and the rate are veltrad-sim's defaults, so both demos show the same person.
const SimOptions kSimDefaults;

}  // namespace

SimulatedWalkerPort::SimulatedWalkerPort(SerialPort& systemPort, int walkerPortNumber)
    : systemPort_(systemPort),
      walkerPortNumber_(walkerPortNumber),
      framePeriod_(std::chrono::duration_cast<Clock::duration>(
          std::chrono::duration<double>(1.0 / kSimDefaults.rate))),
      framePeriodSeconds_(1.0 / kSimDefaults.rate),
      counterModulus_(kSimDefaults.counterModulus),
      model_({kSimDefaults.seed, kSimDefaults.weightKg, kSimDefaults.cadence}) {}

bool SimulatedWalkerPort::open(int portNumber) {
  if (portNumber != walkerPortNumber_) {
    return systemPort_.open(portNumber);
  }
  if (!started_) {
    started_ = true;
    start_ = Clock::now();
  } else {
    // Like a device whose line nobody listened to: what it sent meanwhile is gone.
    playFramesDue();
    pending_.clear();
  }
  walkerOpen_ = true;
  return true;
}

std::string SimulatedWalkerPort::openFailure() const {
  return walkerOpen_ ? std::string() : systemPort_.openFailure();
}

void SimulatedWalkerPort::configureLine() {
  if (!walkerOpen_) {
    systemPort_.configureLine();
  }
}

std::size_t SimulatedWalkerPort::read(unsigned char* buffer, std::size_t capacity) {
  if (!walkerOpen_) {
    return systemPort_.read(buffer, capacity);
  }
  // A sleep may end a little before its time (on Windows, at the system tick before it): a read
  // that returned nothing would tell the reader that the line is gone.
  while (pending_.empty()) {
    std::this_thread::sleep_until(start_ + nextFrame_ * framePeriod_);
    playFramesDue();
  }
  const std::size_t count = std::min(capacity, pending_.size());
  std::memcpy(buffer, pending_.data(), count);
  pending_.erase(0, count);
  return count;
}

void SimulatedWalkerPort::playFramesDue() {
  const auto due = (Clock::now() - start_) / framePeriod_;
  for (; nextFrame_ <= due; ++nextFrame_) {
    const double time = static_cast<double>(nextFrame_) * framePeriodSeconds_;
    // The first frame shows the first moment, so frame n shows the moment n / rate.
    const Readings readings =
        model_.advance(scenario_.gaitAt(time), nextFrame_ == 0 ? 0.0 : framePeriodSeconds_);
    appendFrame(readings, nextFrame_ % counterModulus_, pending_);
  }
}

void SimulatedWalkerPort::close() {
  if (walkerOpen_) {
    walkerOpen_ = false;
  } else {
    systemPort_.close();
  }
}
