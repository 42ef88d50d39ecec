#include "platform/uinput/uinput_gamepad.h"

#include <linux/input-event-codes.h>

#include <vector>

namespace {

UinputSetup padSetup() {
  constexpr std::int32_t kStickFuzz = 16;
  constexpr std::int32_t kStickFlat = 128;
  UinputSetup setup;
  setup.name = "Veltrad walking pad";
  setup.bus = BUS_USB;
  setup.vendor = 0x045e;
  setup.product = 0x028e;
  setup.version = 0x0114;
  setup.keys = {BTN_A,      BTN_B,     BTN_X,    BTN_Y,      BTN_TL,    BTN_TR,
                BTN_SELECT, BTN_START, BTN_MODE, BTN_THUMBL, BTN_THUMBR};
  for (const std::uint16_t stick : {ABS_X, ABS_Y, ABS_RX, ABS_RY}) {
    setup.absoluteAxes.push_back({stick, -32768, 32767, kStickFuzz, kStickFlat});
  }
  for (const std::uint16_t trigger : {ABS_Z, ABS_RZ}) {
    setup.absoluteAxes.push_back({trigger, 0, 255, 0, 0});
  }
  for (const std::uint16_t hat : {ABS_HAT0X, ABS_HAT0Y}) {
    setup.absoluteAxes.push_back({hat, -1, 1, 0, 0});
  }
  return setup;
}

}  // namespace

std::unique_ptr<GamepadUinput> GamepadUinput::create(std::string& error) {
  std::unique_ptr<UinputDevice> device = UinputDevice::create(padSetup(), error);
  if (!device) {
    return nullptr;
  }
  return std::unique_ptr<GamepadUinput>(new GamepadUinput(std::move(device)));
}

void GamepadUinput::moveSticks(const PadSticks& sticks) {
  std::lock_guard lock(mutex_);
  std::vector<input_event> events;
  if (sticks.leftX != sticks_.leftX) {
    events.push_back(uinputEvent(EV_ABS, ABS_X, sticks.leftX));
  }
  if (sticks.leftY != sticks_.leftY) {
    events.push_back(uinputEvent(EV_ABS, ABS_Y, sticks.leftY));
  }
  if (sticks.rightX != sticks_.rightX) {
    events.push_back(uinputEvent(EV_ABS, ABS_RX, sticks.rightX));
  }
  if (!events.empty()) {
    device_->emit(events);
    sticks_ = sticks;
  }
}
