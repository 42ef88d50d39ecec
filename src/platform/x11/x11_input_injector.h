#pragma once

#include <X11/Xlib.h>

#include <cstdint>

#include "platform/input_injector.h"
#include "platform/x11/x11_server_watch.h"

// Synthetic keys and mouse through the XTest extension, on the display
// connection the program already holds (shared with the window backend; main
// thread only). Events wait in the connection's buffer until flush, so the
// events of one key step reach the server together.
//
// Virtual-key codes go through a fixed table to keysyms and then to this
// display's keycodes; a code without a keysym, or a keysym no key produces,
// sends nothing. Keypad digits are the keypad keys: what they type depends on
// Num Lock, as on a real keyboard.
//
// The X server keeps one state per key for the master keyboard that all
// keyboards feed, XTest's included: a release from any of them lets the key go,
// whichever other keyboard still holds it down.
class InputInjectorX11 final : public InputInjector {
 public:
  // Reports once ("x11: ...") when the server lacks XTest; nothing is sent then. With a
  // `serverWatch`, nothing here waits on a server that does not keep up: keys and buttons wait
  // in the connection's buffer until it does, motion is dropped, and the user's keys are not
  // asked for.
  explicit InputInjectorX11(Display* display, ServerWatchX11* serverWatch = nullptr);

  // X has no hardware scan codes; the X keycode of the key stands in for one
  // (0 when the key is unknown). Only for the record: sendKey uses the
  // virtual-key code.
  std::uint16_t scanCodeOf(std::uint16_t virtualKey) override;
  // The server repeats a held key by itself, at the user's settings: nothing to send.
  std::optional<KeyRepeat> keyRepeat() override { return std::nullopt; }
  // Asks XInput which keyboards attached to the master keyboard that gets our
  // keys hold the key down, leaving out the server's XTest devices. False when
  // the server has no XInput 2 (said once on stderr), and while the server does
  // not keep up. A few round trips to the server per call.
  bool userHoldsKey(std::uint16_t virtualKey) override;
  // Press, or release with kKeyEventKeyUp.
  void sendKey(const KeyInput& input) override;
  // Relative motion with kMouseEventMove, then button 1 down or up with
  // kMouseEventLeftDown or kMouseEventLeftUp, as one Windows record would.
  void sendMouse(const MouseInput& input) override;
  void flush() override;

 private:
  KeyCode keycodeOf(std::uint16_t virtualKey);
  bool serverKeepsUp() { return serverWatch_ == nullptr || serverWatch_->keepsUp(); }

  Display* display_;
  ServerWatchX11* serverWatch_;
  bool available_ = false;
  bool xinputAvailable_ = false;
  Atom xtestDeviceProperty_ = None;
};
