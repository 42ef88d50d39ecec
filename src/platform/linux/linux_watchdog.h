#pragma once

#include "platform/held_outputs.h"
#include "platform/liblo/liblo_osc_sender.h"
#include "platform/linux/linux_input_router.h"
#include "platform/watchdog_thread.h"
#include "platform/x11/xcb_input_injector.h"

// The watchdog of the Linux program, with a display connection (xcb) and an OSC socket of its
// own; keys the program sends through its virtual keyboard are let go of on that keyboard. It also
// takes SIGTSTP (Ctrl-Z): what is held is let go of first, then the process stops
// as it would have.
class WatchdogLinux final : public Watchdog {
 public:
  WatchdogLinux(HeldOutputsRecord& held, const InputRouterLinux& programInput);
  WatchdogLinux(const WatchdogLinux&) = delete;
  WatchdogLinux& operator=(const WatchdogLinux&) = delete;
  ~WatchdogLinux() override;

  bool heartbeat() override { return thread_.heartbeat(); }

 private:
  InputInjectorXcb display_;
  InputRouterLinux input_;
  OscSenderLiblo osc_;
  WatchdogThread thread_;
};
