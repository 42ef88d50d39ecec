#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <vector>

#include "platform/input_injector.h"

// One event as the fake received it. Key events fill virtualKey and scanCode,
// mouse events dx and dy; flags are the raw flags of either.
struct InjectedEvent {
  enum class Device { kKey, kMouse };

  Device device = Device::kKey;
  std::uint16_t virtualKey = 0;
  std::uint16_t scanCode = 0;
  std::int32_t dx = 0;
  std::int32_t dy = 0;
  std::uint32_t flags = 0;

  static InjectedEvent key(std::uint16_t virtualKey, std::uint16_t scanCode, std::uint32_t flags) {
    return {Device::kKey, virtualKey, scanCode, 0, 0, flags};
  }
  static InjectedEvent mouse(std::int32_t dx, std::int32_t dy, std::uint32_t flags) {
    return {Device::kMouse, 0, 0, dx, dy, flags};
  }
  friend bool operator==(const InjectedEvent&, const InjectedEvent&) = default;
};

// Readable form for test failure messages, e.g. "key(vk=87 scan=343 flags=8)".
std::ostream& operator<<(std::ostream& out, const InjectedEvent& event);

// Records every injected event, in order, instead of sending it anywhere.
// Scan codes follow a fixed rule so tests can predict them: the scan code of
// virtual key v is (v + 0x100) modulo 0x10000. Held keys repeat by themselves
// (as on X11) unless a test sets a key repeat. The user holds no key unless a test says so.
class InputInjectorFake : public InputInjector {
 public:
  static std::uint16_t scanCodeRule(std::uint16_t virtualKey) {
    return static_cast<std::uint16_t>(virtualKey + 0x100);
  }

  std::uint16_t scanCodeOf(std::uint16_t virtualKey) override;
  std::optional<KeyRepeat> keyRepeat() override { return keyRepeat_; }
  bool userHoldsKey(std::uint16_t virtualKey) override;
  void sendKey(const KeyInput& input) override;
  void sendMouse(const MouseInput& input) override;

  // The events recorded since the last call, oldest first; clears the record.
  std::vector<InjectedEvent> takeEvents();
  // What keyRepeat answers from now on.
  void setKeyRepeat(std::optional<KeyRepeat> repeat) { keyRepeat_ = repeat; }
  // Whether the user holds a key on the keyboard, as userHoldsKey answers from now on.
  void setUserHoldsKey(std::uint16_t virtualKey, bool held);

 private:
  std::vector<InjectedEvent> events_;
  std::optional<KeyRepeat> keyRepeat_;
  std::vector<std::uint16_t> userHeldKeys_;
};
