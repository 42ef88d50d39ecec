#pragma once

#include "platform/input_injector.h"

struct tagINPUT;

// Injects each key and mouse event alone with SendInput, with exactly the flags it is given.
// Scan codes come from the current keyboard layout. Windows does not repeat a synthetic key that
// is held, so the caller repeats it at the user's keyboard delay and speed.
class InputInjectorWin32 final : public InputInjector {
 public:
  // How one input record goes out: SendInput, or a test's recorder.
  using SendFunction = unsigned (*)(unsigned count, tagINPUT* inputs, int size);

  InputInjectorWin32();
  explicit InputInjectorWin32(SendFunction send) : send_(send) {}

  std::uint16_t scanCodeOf(std::uint16_t virtualKey) override;
  std::optional<KeyRepeat> keyRepeat() override;
  void sendKey(const KeyInput& input) override;
  void sendMouse(const MouseInput& input) override;

 private:
  SendFunction send_;
};
