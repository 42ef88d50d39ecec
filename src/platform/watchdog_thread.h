#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "platform/held_outputs_record.h"
#include "platform/let_go.h"
#include "platform/watchdog.h"

// The watchdog's work, the same on every system: a thread that looks every 25 ms whether the
// loop's heartbeat is older than 250 ms and, when anything is held, lets go of it through the
// input and OSC connections it was given (the backend's own, not the program's), saying so once
// per run. It also lets go on a request to suspend, before the process stops, and keeps the loop
// from pressing anything until the process runs again.
class WatchdogThread final : public Watchdog {
 public:
  struct Suspension {
    // Polled on the thread: true once per request (a signal handler may set it).
    std::function<bool()> takeRequest;
    // Stops the process; returns when it runs again.
    std::function<void()> stop;
  };

  WatchdogThread(HeldOutputsRecord& held, InputInjector& input, OscSender& osc,
                 Suspension suspension = {});
  WatchdogThread(const WatchdogThread&) = delete;
  WatchdogThread& operator=(const WatchdogThread&) = delete;
  ~WatchdogThread() override;

  bool heartbeat() override;

 private:
  void watch();

  // Lets go before the process stops: nothing new is pressed from then on, what the loop sent
  // before reaches the system with its next pass, and then all of it is let go of.
  void letGoAndStop();

  HeldOutputsRecord& held_;
  InputInjector& input_;
  OscSender& osc_;
  OscDestinationFollower oscDestination_;
  Suspension suspension_;
  std::atomic<std::int64_t> lastBeatMs_;
  std::atomic<bool> letGoSinceBeat_{false};
  bool stallReported_ = false;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread thread_;
};
