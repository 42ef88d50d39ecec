#pragma once

#include <memory>

#include "platform/held_outputs_record.h"
#include "platform/linux/linux_input_router.h"
#include "platform/uinput/uinput_gamepad.h"
#include "platform/uinput/uinput_input_injector.h"
#include "platform/virtual_input.h"

// The Linux program's virtual devices, made through uinput: the keyboard and pointer that the
// router sends the keys through when chosen, and the gamepad, moved through the record of what
// is held so that the watchdog can centre it. A device that cannot be made costs one line on
// stderr naming the README section that says how to allow it. Main thread.
class VirtualInputLinux final : public VirtualInput {
 public:
  VirtualInputLinux(InputRouterLinux& router, HeldOutputsRecord& held)
      : router_(router), held_(held) {}
  VirtualInputLinux(const VirtualInputLinux&) = delete;
  VirtualInputLinux& operator=(const VirtualInputLinux&) = delete;
  ~VirtualInputLinux() override { close(); }

  void routeKeys(InputBackend backend) override;
  Gamepad* openGamepad() override;
  void close() override;

 private:
  InputRouterLinux& router_;
  HeldOutputsRecord& held_;
  std::unique_ptr<InputInjectorUinput> keyboard_;
  std::unique_ptr<GamepadUinput> pad_;
};
