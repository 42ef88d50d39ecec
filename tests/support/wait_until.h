#pragma once

#include <chrono>
#include <functional>
#include <thread>

// Polls `condition` every `interval` until it holds or `timeout` passes; true when it held.
// Tests wait for what another thread, process or server does with a generous deadline, so that
// a loaded machine slows them down instead of failing them; a condition that asks an X server
// must not ask it much more often than every 10 ms, or the server has no time for the program.
inline bool waitUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds timeout = std::chrono::seconds(10),
                      std::chrono::microseconds interval = std::chrono::milliseconds(10)) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) {
      return false;
    }
    std::this_thread::sleep_for(interval);
  }
  return true;
}
