#include "platform/watchdog_thread.h"

#include <chrono>

#include "common/report_line.h"

namespace {

// A loop that has not run for this long is stuck, in milliseconds.
constexpr std::int64_t kStallMs = 250;
constexpr std::chrono::milliseconds kLookInterval{25};
// How long a suspension waits for the loop's next pass, in milliseconds.
constexpr std::int64_t kHandOverMs = 100;

std::int64_t nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

WatchdogThread::WatchdogThread(HeldOutputsRecord& held, InputInjector& input, OscSender& osc,
                               Suspension suspension)
    : held_(held),
      input_(input),
      osc_(osc),
      oscDestination_(osc),
      suspension_(std::move(suspension)),
      lastBeatMs_(nowMs()),
      thread_([this] { watch(); }) {}

WatchdogThread::~WatchdogThread() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

bool WatchdogThread::heartbeat() {
  lastBeatMs_.store(nowMs(), std::memory_order_relaxed);
  return letGoSinceBeat_.exchange(false);
}

void WatchdogThread::watch() {
  std::unique_lock lock(mutex_);
  while (!wake_.wait_for(lock, kLookInterval, [this] { return stopping_; })) {
    const HeldOutputs held = held_.now();
    oscDestination_.follow(held);
    if (suspension_.takeRequest && suspension_.takeRequest()) {
      lock.unlock();
      letGoAndStop();
      lock.lock();
      continue;
    }
    const bool stalled = nowMs() - lastBeatMs_.load(std::memory_order_relaxed) >= kStallMs;
    if (!stalled || !held.anything() || letGoSinceBeat_.load()) {
      continue;
    }
    letGoOf(held, input_, osc_);
    held_.centreGamepad();
    letGoSinceBeat_.store(true);
    if (!stallReported_) {
      reportLine("watchdog",
                 "the main loop stopped for a quarter of a second; let go of the keys, the mouse "
                 "button, the VR app's movement and the gamepad's sticks");
      stallReported_ = true;
    }
  }
}

void WatchdogThread::letGoAndStop() {
  held_.pause(true);
  const std::int64_t pausedMs = nowMs();
  // A loop that is stuck gets no longer than this to hand over what it sent.
  while (lastBeatMs_.load() <= pausedMs && nowMs() - pausedMs < kHandOverMs) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const HeldOutputs held = held_.now();
  if (held.anything()) {
    letGoOf(held, input_, osc_);
    held_.centreGamepad();
    letGoSinceBeat_.store(true);
  }
  suspension_.stop();
  held_.pause(false);
}
