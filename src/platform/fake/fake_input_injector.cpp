#include "platform/fake/fake_input_injector.h"

#include <algorithm>
#include <ostream>
#include <utility>

std::ostream& operator<<(std::ostream& out, const InjectedEvent& event) {
  if (event.device == InjectedEvent::Device::kKey) {
    return out << "key(vk=" << event.virtualKey << " scan=" << event.scanCode
               << " flags=" << event.flags << ")";
  }
  return out << "mouse(dx=" << event.dx << " dy=" << event.dy << " flags=" << event.flags << ")";
}

std::uint16_t InputInjectorFake::scanCodeOf(std::uint16_t virtualKey) {
  return scanCodeRule(virtualKey);
}

bool InputInjectorFake::userHoldsKey(std::uint16_t virtualKey) {
  return std::find(userHeldKeys_.begin(), userHeldKeys_.end(), virtualKey) != userHeldKeys_.end();
}

void InputInjectorFake::setUserHoldsKey(std::uint16_t virtualKey, bool held) {
  std::erase(userHeldKeys_, virtualKey);
  if (held) {
    userHeldKeys_.push_back(virtualKey);
  }
}

void InputInjectorFake::sendKey(const KeyInput& input) {
  events_.push_back(InjectedEvent::key(input.virtualKey, input.scanCode, input.flags));
}

void InputInjectorFake::sendMouse(const MouseInput& input) {
  events_.push_back(InjectedEvent::mouse(input.dx, input.dy, input.flags));
}

std::vector<InjectedEvent> InputInjectorFake::takeEvents() {
  return std::exchange(events_, {});
}
