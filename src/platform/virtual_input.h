#pragma once

#include "platform/gamepad.h"
#include "platform/input_backend.h"

// Input devices of the program's own that the system shows to every program as if they were
// plugged in. Main thread only.
class VirtualInput {
 public:
  virtual ~VirtualInput() = default;

  // Routes the platform's InputInjector by `backend` from now on; called once, before the first
  // key. A virtual keyboard that cannot be made (no module, no permission) leaves the display
  // server's way, with one line on stderr naming the fix.
  virtual void routeKeys(InputBackend backend) = 0;

  // Makes the virtual gamepad "Veltrad walking pad", its sticks centred. Null when it cannot
  // be made, said in one line on stderr naming the fix. Lives until close.
  virtual Gamepad* openGamepad() = 0;

  // Destroys the virtual devices: games see the pad unplugged, and whatever the keyboard held
  // comes up with it. Exit only.
  virtual void close() = 0;
};
