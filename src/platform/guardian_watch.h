#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "platform/held_outputs.h"
#include "platform/let_go.h"
#include "platform/osc_sender.h"

// The page the program and its guardian share. Lock-free atomics work across processes.
struct GuardianHeartbeat {
  std::atomic<std::uint64_t> passes{0};  // written by the program only
  std::atomic<bool> letGo{false};        // set by the guardian, taken by the program
};
static_assert(std::atomic<std::uint64_t>::is_always_lock_free);
static_assert(std::atomic<bool>::is_always_lock_free);

// The program's side, once a pass: one more beat. True when the guardian let go of everything
// since the previous beat, so that the program presses again what is still wanted.
bool beatAndTakeLetGo(GuardianHeartbeat& heartbeat);

// The guardian's rule, the same on every system: it keeps what the program last told it was
// held, lets go of it when the program ends, and lets go meanwhile when the program's passes stop
// for a quarter of a second (stopped, frozen or hung), as the watchdog would from inside.
class GuardianWatch {
 public:
  // How often the guardian looks at the heartbeat, in milliseconds.
  static constexpr int kLookIntervalMs = 25;

  // Lets go of what is held through the guardian's own connections; returns once it is done.
  using LetGo = std::function<void(const HeldOutputs& held)>;

  // `heartbeat` may be null (no shared page: stops go unseen). `osc` follows the program's
  // destination, so that the lookup of a name is done by the time zeros must go out; `letGo`
  // sends through it.
  GuardianWatch(GuardianHeartbeat* heartbeat, OscSender& osc, LetGo letGo);

  // What the program told is held from now on.
  void take(const HeldOutputs& told);
  const HeldOutputs& held() const { return held_; }
  // Called every kLookIntervalMs or sooner.
  void look();
  // The program's process is gone: lets go of what it last held, saying so.
  void programEnded();

 private:
  GuardianHeartbeat* heartbeat_;
  OscDestinationFollower oscDestination_;
  LetGo letGo_;
  HeldOutputs held_;
  std::uint64_t passesSeen_ = 0;
  std::int64_t lastPassMs_;
  bool letGoSincePass_ = false;
  bool stopReported_ = false;
};
