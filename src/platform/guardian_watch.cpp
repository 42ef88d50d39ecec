#include "platform/guardian_watch.h"

#include <chrono>
#include <utility>

#include "common/report_line.h"

namespace {

// A program without a pass for this long is stopped or hung, in milliseconds: the watchdog's
// rule, from outside the process.
constexpr std::int64_t kStallMs = 250;

std::int64_t nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

bool beatAndTakeLetGo(GuardianHeartbeat& heartbeat) {
  heartbeat.passes.store(heartbeat.passes.load(std::memory_order_relaxed) + 1,
                         std::memory_order_relaxed);
  return heartbeat.letGo.load(std::memory_order_relaxed) && heartbeat.letGo.exchange(false);
}

GuardianWatch::GuardianWatch(GuardianHeartbeat* heartbeat, OscSender& osc, LetGo letGo)
    : heartbeat_(heartbeat),
      oscDestination_(osc),
      letGo_(std::move(letGo)),
      passesSeen_(heartbeat != nullptr ? heartbeat->passes.load() : 0),
      lastPassMs_(nowMs()) {}

void GuardianWatch::take(const HeldOutputs& told) {
  oscDestination_.follow(told);
  held_ = told;
}

void GuardianWatch::look() {
  if (heartbeat_ == nullptr) {
    return;
  }
  const std::uint64_t passes = heartbeat_->passes.load(std::memory_order_relaxed);
  if (passes != passesSeen_) {
    passesSeen_ = passes;
    lastPassMs_ = nowMs();
    letGoSincePass_ = false;
    return;
  }
  if (letGoSincePass_ || !held_.anything() || nowMs() - lastPassMs_ < kStallMs) {
    return;
  }
  letGo_(held_);
  letGoSincePass_ = true;
  heartbeat_->letGo.store(true);
  if (!stopReported_) {
    reportLine("guardian",
               "the program has not run for a quarter of a second (stopped or hung); let go of "
               "its keys and the VR app's movement until it runs again");
    stopReported_ = true;
  }
}

void GuardianWatch::programEnded() {
  if (!held_.anything()) {
    return;
  }
  letGo_(held_);
  reportLine("guardian", "the program ended while holding keys or moving a VR app; let go of them");
}
