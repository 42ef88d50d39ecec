#pragma once

#include "platform/input_injector.h"

struct xcb_connection_t;

// XTest input over a connection of its own, through xcb rather than Xlib: xcb may be used from
// any thread and never calls the program's Xlib error handlers, so a watchdog thread or a
// guardian process can let go of keys while the program's own connection is stuck or gone. Keys
// are given by X keycode (the scan code of InputInjectorX11), since no keyboard map is loaded.
class InputInjectorXcb final : public InputInjector {
 public:
  // Connects to the display of the DISPLAY variable; without it (said once on stderr) nothing
  // is sent.
  InputInjectorXcb();
  InputInjectorXcb(const InputInjectorXcb&) = delete;
  InputInjectorXcb& operator=(const InputInjectorXcb&) = delete;
  ~InputInjectorXcb() override;

  std::uint16_t scanCodeOf(std::uint16_t) override { return 0; }
  // The X server repeats held keys itself.
  std::optional<KeyRepeat> keyRepeat() override { return std::nullopt; }
  // Only keys given by scan code, and only the left button's changes, are sent.
  void sendKey(const KeyInput& input) override;
  void sendMouse(const MouseInput& input) override;
  void flush() override;
  // Waits until the server has handled what was sent: requests of a client that ends right
  // after sending them may otherwise be dropped with its connection.
  void waitUntilHandled();

 private:
  xcb_connection_t* connection_ = nullptr;
};
