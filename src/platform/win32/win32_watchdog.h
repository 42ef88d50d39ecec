#pragma once

#include "platform/held_outputs.h"
#include "platform/watchdog_thread.h"
#include "platform/win32/win32_input_injector.h"
#include "platform/win32/win32_osc_sender.h"

// The watchdog of the Windows program. Input sent from any thread reaches the desktop, so its
// own input sender serves; the Windows build has no OSC output to stop.
class WatchdogWin32 final : public Watchdog {
 public:
  explicit WatchdogWin32(HeldOutputsRecord& held) : thread_(held, input_, osc_) {}

  bool heartbeat() override { return thread_.heartbeat(); }

 private:
  InputInjectorWin32 input_;
  OscSenderWin32 osc_;
  WatchdogThread thread_;
};
