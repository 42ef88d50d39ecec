#pragma once

#include "platform/held_outputs_record.h"
#include "platform/watchdog_thread.h"
#include "platform/win32/win32_guardian.h"
#include "platform/win32/win32_input_injector.h"
#include "platform/win32/win32_osc_sender.h"

// The watchdog of the Windows program, with an input sender and an OSC socket of its own (input
// sent from any thread reaches the desktop). Each heartbeat also reaches the guardian, which lets
// go from outside when the whole process stops.
class WatchdogWin32 final : public Watchdog {
 public:
  WatchdogWin32(HeldOutputsRecord& held, GuardianWin32& guardian)
      : guardian_(guardian), thread_(held, input_, osc_) {}

  bool heartbeat() override {
    const bool guardianLetGo = guardian_.heartbeat();
    return thread_.heartbeat() || guardianLetGo;
  }

 private:
  GuardianWin32& guardian_;
  InputInjectorWin32 input_;
  OscSenderWin32 osc_;
  WatchdogThread thread_;
};
