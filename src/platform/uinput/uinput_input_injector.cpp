#include "platform/uinput/uinput_input_injector.h"

#include <linux/input-event-codes.h>

#include <vector>

#include "platform/uinput/uinput_key_table.h"

namespace {

UinputSetup keyboardSetup() {
  UinputSetup setup;
  setup.name = "Veltrad keyboard";
  setup.bus = BUS_VIRTUAL;
  setup.keys = evdevKeysOfTable();
  return setup;
}

// A pointer needs a button and both motion axes to be taken for one.
UinputSetup pointerSetup() {
  UinputSetup setup;
  setup.name = "Veltrad pointer";
  setup.bus = BUS_VIRTUAL;
  setup.keys = {BTN_LEFT, BTN_RIGHT, BTN_MIDDLE};
  setup.relativeAxes = {REL_X, REL_Y};
  return setup;
}

}  // namespace

std::unique_ptr<InputInjectorUinput> InputInjectorUinput::create(std::string& error) {
  std::unique_ptr<UinputDevice> keyboard = UinputDevice::create(keyboardSetup(), error);
  if (!keyboard) {
    return nullptr;
  }
  std::unique_ptr<UinputDevice> pointer = UinputDevice::create(pointerSetup(), error);
  if (!pointer) {
    return nullptr;
  }
  return std::unique_ptr<InputInjectorUinput>(
      new InputInjectorUinput(std::move(keyboard), std::move(pointer)));
}

std::uint16_t InputInjectorUinput::scanCodeOf(std::uint16_t virtualKey) {
  return evdevKeyForVirtualKey(virtualKey);
}

void InputInjectorUinput::sendKey(const KeyInput& input) {
  const std::uint16_t key = (input.flags & kKeyEventScanCode) != 0
                                ? input.scanCode
                                : evdevKeyForVirtualKey(input.virtualKey);
  if (key == 0) {
    return;
  }
  const input_event event = uinputEvent(EV_KEY, key, (input.flags & kKeyEventKeyUp) != 0 ? 0 : 1);
  keyboard_->emit({&event, 1});
}

void InputInjectorUinput::sendMouse(const MouseInput& input) {
  std::vector<input_event> events;
  if ((input.flags & kMouseEventMove) != 0) {
    if (input.dx != 0) {
      events.push_back(uinputEvent(EV_REL, REL_X, input.dx));
    }
    if (input.dy != 0) {
      events.push_back(uinputEvent(EV_REL, REL_Y, input.dy));
    }
  }
  if ((input.flags & kMouseEventLeftDown) != 0) {
    events.push_back(uinputEvent(EV_KEY, BTN_LEFT, 1));
  } else if ((input.flags & kMouseEventLeftUp) != 0) {
    events.push_back(uinputEvent(EV_KEY, BTN_LEFT, 0));
  }
  if (!events.empty()) {
    pointer_->emit(events);
  }
}

void InputInjectorUinput::destroy() {
  keyboard_->destroy();
  pointer_->destroy();
}
