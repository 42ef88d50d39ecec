#pragma once

// Lets go of what the program holds outside itself (keys, the mouse button, a VR app's
// movement) when the main loop stops running for a quarter of a second, and when the program is
// stopped (Ctrl-Z) before it stops. It works apart from the loop and from the window system's
// connection, so a loop stuck anywhere (in a display that does not read, say) cannot keep it
// from letting go.
class Watchdog {
 public:
  virtual ~Watchdog() = default;

  // Called by the main loop on every pass. True when the watchdog let go of everything since
  // the previous call: the loop then forgets what it held (releases all itself), so that what
  // is still wanted is pressed again.
  virtual bool heartbeat() = 0;
};
