#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "platform/gamepad.h"
#include "platform/uinput/uinput_device.h"

// The virtual gamepad "Veltrad walking pad": a uinput device with the identity, buttons and axes
// of the wired two-stick pad that SDL's game-controller database and Steam Input know best
// (USB 045e:028e, version 0x0114, the layout its kernel driver gives it), so games take it as a
// standard pad without a mapping of their own. Only the sticks move; buttons, triggers and the
// d-pad stay at rest.
class GamepadUinput final : public Gamepad {
 public:
  // Null when /dev/uinput cannot make it, with the reason in `error`.
  static std::unique_ptr<GamepadUinput> create(std::string& error);

  // Any thread: the watchdog centres the sticks when the loop cannot.
  void moveSticks(const PadSticks& sticks) override;

  // Unplugs the pad.
  void destroy() { device_->destroy(); }

 private:
  explicit GamepadUinput(std::unique_ptr<UinputDevice> device) : device_(std::move(device)) {}

  std::unique_ptr<UinputDevice> device_;
  std::mutex mutex_;
  PadSticks sticks_;  // where the device's sticks stand
};
