#pragma once

#include "platform/held_outputs_record.h"
#include "platform/liblo/liblo_osc_sender.h"
#include "platform/linux/linux_guardian.h"
#include "platform/linux/linux_input_router.h"
#include "platform/watchdog_thread.h"
#include "platform/x11/xcb_input_injector.h"

// The watchdog of the Linux program, with a display connection (xcb) and an OSC socket of its
// own; keys the program sends through its virtual keyboard are let go of on that keyboard. It also
// takes SIGTSTP (Ctrl-Z): what is held is let go of first, then the process stops
// as it would have. Each heartbeat also reaches the guardian, which lets go from outside when the
// whole process stops.
class WatchdogLinux final : public Watchdog {
 public:
  WatchdogLinux(HeldOutputsRecord& held, const InputRouterLinux& programInput,
                GuardianLinux& guardian);
  WatchdogLinux(const WatchdogLinux&) = delete;
  WatchdogLinux& operator=(const WatchdogLinux&) = delete;
  ~WatchdogLinux() override;

  bool heartbeat() override {
    const bool guardianLetGo = guardian_.heartbeat();
    return thread_.heartbeat() || guardianLetGo;
  }

 private:
  GuardianLinux& guardian_;
  InputInjectorXcb display_;
  InputRouterLinux input_;
  OscSenderLiblo osc_;
  WatchdogThread thread_;
};
