#pragma once

#include <memory>
#include <string>

#include "platform/input_injector.h"
#include "platform/uinput/uinput_device.h"

// Synthetic keys and mouse through two virtual devices, the keyboard "Veltrad keyboard" and the
// pointer "Veltrad pointer", which reach every program, Wayland's included. Virtual-key codes go
// through a fixed table to evdev key codes; a code the table does not know sends nothing. Any
// thread: each event reaches the kernel whole, with its report.
class InputInjectorUinput final : public InputInjector {
 public:
  // Null when /dev/uinput cannot make the devices, with the reason in `error`.
  static std::unique_ptr<InputInjectorUinput> create(std::string& error);

  // The evdev key code stands in for the scan code (0 when the key is unknown); sendKey takes it
  // with kKeyEventScanCode.
  std::uint16_t scanCodeOf(std::uint16_t virtualKey) override;
  // The desktop repeats a held key by itself, as it does for any keyboard.
  std::optional<KeyRepeat> keyRepeat() override { return std::nullopt; }
  // False: which keyboard holds a key is known only to those who may read every input device,
  // which the user's session does not grant.
  bool userHoldsKey(std::uint16_t) override { return false; }
  // Press, or release with kKeyEventKeyUp.
  void sendKey(const KeyInput& input) override;
  // Relative motion with kMouseEventMove, then the left button down or up, as one Windows record
  // would.
  void sendMouse(const MouseInput& input) override;

  // Unplugs both devices; the kernel releases what they held.
  void destroy();

 private:
  InputInjectorUinput(std::unique_ptr<UinputDevice> keyboard, std::unique_ptr<UinputDevice> pointer)
      : keyboard_(std::move(keyboard)), pointer_(std::move(pointer)) {}

  std::unique_ptr<UinputDevice> keyboard_;
  std::unique_ptr<UinputDevice> pointer_;
};
