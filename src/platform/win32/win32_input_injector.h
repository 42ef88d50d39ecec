#pragma once

#include <array>

#include "platform/input_injector.h"
#include "platform/win32/win32_user_keys.h"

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
  // Tells the user's keys by `userKeys` (which outlives this injector).
  explicit InputInjectorWin32(const UserKeysWin32& userKeys);

  std::uint16_t scanCodeOf(std::uint16_t virtualKey) override;
  std::optional<KeyRepeat> keyRepeat() override;
  // By the keyboard hook when there is one. Otherwise by the key state, which counts injected
  // keys too: for a key this injector holds down the user's press cannot be told from ours, so
  // the answer is no; any other key down is taken for the user's.
  bool userHoldsKey(std::uint16_t virtualKey) override;
  void sendKey(const KeyInput& input) override;
  void sendMouse(const MouseInput& input) override;

 private:
  SendFunction send_;
  const UserKeysWin32* userKeys_ = nullptr;
  // The keys this injector pressed and has not released, by virtual-key code.
  std::array<bool, 256> pressed_{};
};
