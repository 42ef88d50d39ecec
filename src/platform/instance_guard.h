#pragma once

// Keeps a second copy of the program from running in the same user session.
class InstanceGuard {
 public:
  virtual ~InstanceGuard() = default;

  // Takes the guard. False when another running process holds it; that process
  // is then asked to show its window (it hears it as SessionListener::
  // showRequested). When the guard cannot be set up at all the backend reports
  // it and returns true, so the program still starts.
  virtual bool acquire() = 0;

  // Lets the guard go. It is also let go when the process ends in any way.
  virtual void release() = 0;
};
