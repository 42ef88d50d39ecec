#pragma once

#include <atomic>

#include "platform/input_injector.h"
#include "platform/uinput/uinput_input_injector.h"

// Synthetic keys and mouse through the display server, or through the virtual keyboard and
// pointer once they are chosen. The choice is made once, before the first key; keys pressed one
// way are released the same way.
class InputRouterLinux final : public InputInjector {
 public:
  // `display` is the display server's way. A router given `sameDevicesAs` uses that router's
  // virtual devices as soon as it has them (the watchdog lets go of keys on the device that
  // holds them down).
  explicit InputRouterLinux(InputInjector& display, const InputRouterLinux* sameDevicesAs = nullptr)
      : display_(display), sameDevicesAs_(sameDevicesAs) {}

  // From now on through `devices` (which outlive this router). Main thread.
  void useVirtualDevices(InputInjectorUinput* devices) { virtual_.store(devices); }
  // The virtual devices in use, or null while the display server's way is. Any thread.
  InputInjectorUinput* virtualDevices() const {
    return sameDevicesAs_ != nullptr ? sameDevicesAs_->virtualDevices() : virtual_.load();
  }

  std::uint16_t scanCodeOf(std::uint16_t virtualKey) override {
    return target().scanCodeOf(virtualKey);
  }
  std::optional<KeyRepeat> keyRepeat() override { return target().keyRepeat(); }
  bool userHoldsKey(std::uint16_t virtualKey) override { return target().userHoldsKey(virtualKey); }
  void sendKey(const KeyInput& input) override { target().sendKey(input); }
  void sendMouse(const MouseInput& input) override { target().sendMouse(input); }
  void flush() override { target().flush(); }

 private:
  InputInjector& target() {
    InputInjectorUinput* devices = virtualDevices();
    return devices != nullptr ? static_cast<InputInjector&>(*devices) : display_;
  }

  InputInjector& display_;
  const InputRouterLinux* sameDevicesAs_;
  std::atomic<InputInjectorUinput*> virtual_{nullptr};
};
