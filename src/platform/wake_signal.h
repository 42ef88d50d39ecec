#pragma once

// Ends the main thread's wait for window messages early (WindowSystem::waitMessageFor), e.g.
// when the serial reader has stored a complete device frame.
class WakeSignal {
 public:
  virtual ~WakeSignal() = default;

  // Safe from any thread. Raises made while nobody waits end the next wait at once; several of
  // them end only one wait.
  virtual void raise() = 0;
};
