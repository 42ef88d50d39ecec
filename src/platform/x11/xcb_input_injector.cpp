#include "platform/x11/xcb_input_injector.h"

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <string>

#include "common/report_line.h"

namespace {

constexpr std::uint8_t kLeftButton = 1;

}  // namespace

InputInjectorXcb::~InputInjectorXcb() {
  if (connection_ != nullptr) {
    xcb_disconnect(connection_);
  }
}

InputInjectorXcb::InputInjectorXcb() {
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  if (const int error = xcb_connection_has_error(connection); error != 0) {
    xcb_disconnect(connection);
    reportLine("x11", "cannot open a second connection to the display (xcb error " +
                          std::to_string(error) + ")");
    return;
  }
  connection_ = connection;
}

void InputInjectorXcb::sendKey(const KeyInput& input) {
  if (connection_ == nullptr || (input.flags & kKeyEventScanCode) == 0 || input.scanCode == 0 ||
      input.scanCode > 255) {
    return;
  }
  const std::uint8_t type = (input.flags & kKeyEventKeyUp) != 0 ? XCB_KEY_RELEASE : XCB_KEY_PRESS;
  xcb_test_fake_input(connection_, type, static_cast<std::uint8_t>(input.scanCode),
                      XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
}

void InputInjectorXcb::sendMouse(const MouseInput& input) {
  if (connection_ == nullptr) {
    return;
  }
  if ((input.flags & kMouseEventLeftDown) != 0) {
    xcb_test_fake_input(connection_, XCB_BUTTON_PRESS, kLeftButton, XCB_CURRENT_TIME, XCB_NONE, 0,
                        0, 0);
  }
  if ((input.flags & kMouseEventLeftUp) != 0) {
    xcb_test_fake_input(connection_, XCB_BUTTON_RELEASE, kLeftButton, XCB_CURRENT_TIME, XCB_NONE, 0,
                        0, 0);
  }
}

void InputInjectorXcb::flush() {
  if (connection_ != nullptr) {
    xcb_flush(connection_);
  }
}

void InputInjectorXcb::waitUntilHandled() {
  if (connection_ != nullptr) {
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
  }
}
