#include <gtest/gtest.h>
#include <poll.h>

// Xlib's macros (None, Bool, Status) must follow the test framework's headers.
#include <X11/Xutil.h>
#include <X11/extensions/XInput.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "platform/geometry.h"
#include "platform/virtual_keys.h"
#include "platform/x11/x11_input_injector.h"
#include "xvfb_server.h"

namespace {

constexpr auto kDeadline = std::chrono::seconds(10);

// A focused window on a private X server that records the input reaching it.
class InjectedInput : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string& name = privateXServer();
    ASSERT_FALSE(name.empty()) << "no X server";
    display_ = XOpenDisplay(name.c_str());
    ASSERT_NE(display_, nullptr);
    window_ =
        XCreateSimpleWindow(display_, DefaultRootWindow(display_), 100, 100, 200, 200, 0, 0, 0);
    XSelectInput(
        display_, window_,
        KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | StructureNotifyMask);
    XMapWindow(display_, window_);
    ASSERT_TRUE(nextEvent([](const XEvent& event) { return event.type == MapNotify; }));
    XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
    XWarpPointer(display_, None, window_, 0, 0, 0, 0, 50, 50);
    XSync(display_, False);
    injector_.emplace(display_);
  }

  void TearDown() override {
    injector_.reset();
    if (display_ != nullptr) {
      XCloseDisplay(display_);
    }
  }

  // The next event of the test window that `wanted` accepts, skipping others;
  // nothing if none arrives before the deadline.
  std::optional<XEvent> nextEvent(const std::function<bool(const XEvent&)>& wanted) {
    const auto deadline = std::chrono::steady_clock::now() + kDeadline;
    while (std::chrono::steady_clock::now() < deadline) {
      while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        if (event.xany.window == window_ && wanted(event)) {
          return event;
        }
      }
      pollfd entry{ConnectionNumber(display_), POLLIN, 0};
      poll(&entry, 1, 100);
    }
    return std::nullopt;
  }

  std::optional<XEvent> nextOfType(int type) {
    return nextEvent([type](const XEvent& event) { return event.type == type; });
  }

  Point pointer() {
    Window root = 0;
    Window child = 0;
    int x = 0;
    int y = 0;
    int windowX = 0;
    int windowY = 0;
    unsigned int mask = 0;
    XQueryPointer(display_, DefaultRootWindow(display_), &root, &child, &x, &y, &windowX, &windowY,
                  &mask);
    return {x, y};
  }

  Display* display_ = nullptr;
  Window window_ = 0;
  std::optional<InputInjectorX11> injector_;
};

KeySym keysymOf(XEvent event) {
  return XLookupKeysym(&event.xkey, 0);
}

TEST_F(InjectedInput, KeyPressAndReleaseArriveWithTheMappedKeysym) {
  const struct {
    std::uint16_t virtualKey;
    KeySym keysym;
  } cases[] = {{0x57, XK_w}, {0x41, XK_a}, {0x26, XK_Up}, {0x0D, XK_Return}, {0xA0, XK_Shift_L}};
  for (const auto& c : cases) {
    injector_->sendKey({c.virtualKey, injector_->scanCodeOf(c.virtualKey), kKeyEventScanCode});
    injector_->flush();
    const auto press = nextOfType(KeyPress);
    ASSERT_TRUE(press) << "virtual key 0x" << std::hex << c.virtualKey;
    EXPECT_EQ(keysymOf(*press), c.keysym);

    injector_->sendKey({c.virtualKey, 0, kKeyEventScanCode | kKeyEventKeyUp});

    injector_->flush();
    const auto release = nextOfType(KeyRelease);
    ASSERT_TRUE(release) << "virtual key 0x" << std::hex << c.virtualKey;
    EXPECT_EQ(keysymOf(*release), c.keysym);
  }
}

TEST_F(InjectedInput, ScanCodeIsTheKeycodeOfTheKey) {
  EXPECT_EQ(injector_->scanCodeOf(0x57), XKeysymToKeycode(display_, XK_w));
  EXPECT_EQ(injector_->scanCodeOf(0x5B), 0);
}

TEST_F(InjectedInput, UnknownKeySendsNothing) {
  injector_->sendKey({0x5B, 0, kKeyEventScanCode});
  injector_->flush();
  injector_->sendKey({0x5B, 0, kKeyEventScanCode | kKeyEventKeyUp});
  injector_->flush();
  // A known key sent afterwards is the first key event to arrive.
  injector_->sendKey({0x44, 0, kKeyEventScanCode});
  injector_->flush();
  injector_->sendKey({0x44, 0, kKeyEventScanCode | kKeyEventKeyUp});
  injector_->flush();
  const auto first = nextEvent(
      [](const XEvent& event) { return event.type == KeyPress || event.type == KeyRelease; });
  ASSERT_TRUE(first);
  EXPECT_EQ(first->type, KeyPress);
  EXPECT_EQ(keysymOf(*first), static_cast<KeySym>(XK_d));
}

TEST_F(InjectedInput, LeftButtonDownAndUpArriveAsButtonOne) {
  injector_->sendMouse({0, 0, kMouseEventLeftDown});
  injector_->flush();
  const auto press = nextOfType(ButtonPress);
  ASSERT_TRUE(press);
  EXPECT_EQ(press->xbutton.button, 1u);

  injector_->sendMouse({0, 0, kMouseEventLeftUp});

  injector_->flush();
  const auto release = nextOfType(ButtonRelease);
  ASSERT_TRUE(release);
  EXPECT_EQ(release->xbutton.button, 1u);
}

TEST_F(InjectedInput, RelativeMoveShiftsThePointerByDx) {
  for (const int dx : {25, -32, 1}) {
    const Point before = pointer();
    injector_->sendMouse({dx, 0, kMouseEventMove});
    injector_->flush();
    // The server applies injected input between requests: wait until it has.
    const auto deadline = std::chrono::steady_clock::now() + kDeadline;
    Point after = pointer();
    while (after.x == before.x && std::chrono::steady_clock::now() < deadline) {
      pollfd none{-1, 0, 0};
      poll(&none, 0, 10);
      after = pointer();
    }
    EXPECT_EQ(after.x, before.x + dx);
    EXPECT_EQ(after.y, before.y);
  }
}

// The user's own keyboard: Xvfb's keyboard device, driven through XTest by naming the device.
// The injector's keys come from the XTest keyboard instead, as on a desktop.
class UserKeyboard {
 public:
  explicit UserKeyboard(Display* display) : display_(display) {
    int count = 0;
    XIDeviceInfo* devices = XIQueryDevice(display_, XIAllDevices, &count);
    for (int i = 0; i < count; ++i) {
      if (devices[i].use == XISlaveKeyboard &&
          std::string(devices[i].name).find("XTEST") == std::string::npos) {
        device_ = XOpenDevice(display_, static_cast<XID>(devices[i].deviceid));
      }
    }
    XIFreeDeviceInfo(devices);
  }
  UserKeyboard(const UserKeyboard&) = delete;
  UserKeyboard& operator=(const UserKeyboard&) = delete;
  ~UserKeyboard() {
    if (device_ != nullptr) {
      XCloseDevice(display_, device_);
    }
  }

  bool found() const { return device_ != nullptr; }
  // Returns once the server has handled the key.
  void press(KeySym key) { send(key, True); }
  void release(KeySym key) { send(key, False); }

 private:
  void send(KeySym key, Bool down) {
    XTestFakeDeviceKeyEvent(display_, device_, XKeysymToKeycode(display_, key), down, nullptr, 0,
                            CurrentTime);
    XSync(display_, False);
  }

  Display* display_;
  XDevice* device_ = nullptr;
};

// Sends a key from the injector and returns once the server has handled it.
void inject(InputInjectorX11& injector, Display* display, std::uint16_t virtualKey, bool down) {
  injector.sendKey({virtualKey, 0, down ? kKeyEventScanCode : kKeyEventScanCode | kKeyEventKeyUp});
  injector.flush();
  XSync(display, False);
}

// Whether the key is down as programs see it: the state of the master keyboard.
bool programsSeeDown(Display* display, KeySym key) {
  char keys[32] = {};
  XQueryKeymap(display, keys);
  const KeyCode keycode = XKeysymToKeycode(display, key);
  return ((static_cast<unsigned char>(keys[keycode / 8]) >> (keycode % 8)) & 1) != 0;
}

TEST_F(InjectedInput, UserHoldsOnlyKeysTheirOwnKeyboardHoldsDown) {
  UserKeyboard user(display_);
  ASSERT_TRUE(user.found()) << "the X server has no keyboard besides XTest's";
  using namespace virtual_key;
  EXPECT_FALSE(injector_->userHoldsKey(kA)) << "nobody holds A";

  inject(*injector_, display_, kA, true);
  EXPECT_FALSE(injector_->userHoldsKey(kA)) << "only the injector holds A";

  user.press(XK_a);
  EXPECT_TRUE(injector_->userHoldsKey(kA)) << "both hold A";
  EXPECT_FALSE(injector_->userHoldsKey(kD));
  EXPECT_FALSE(injector_->userHoldsKey(0x5B)) << "a key the table does not know";

  inject(*injector_, display_, kA, false);
  EXPECT_TRUE(injector_->userHoldsKey(kA)) << "the user still holds A after the injector let go";

  user.release(XK_a);
  EXPECT_FALSE(injector_->userHoldsKey(kA)) << "the user let go of A";
}

// Why the key emulator asks: the server keeps one state per key for all keyboards, so the
// injector's release lets go of a key the user still holds.
TEST_F(InjectedInput, InjectedReleaseLetsGoOfAKeyTheUserHolds) {
  UserKeyboard user(display_);
  ASSERT_TRUE(user.found()) << "the X server has no keyboard besides XTest's";
  user.press(XK_a);
  ASSERT_TRUE(programsSeeDown(display_, XK_a));

  inject(*injector_, display_, virtual_key::kA, true);
  inject(*injector_, display_, virtual_key::kA, false);
  EXPECT_FALSE(programsSeeDown(display_, XK_a)) << "programs see A up while the user holds it";
  EXPECT_TRUE(injector_->userHoldsKey(virtual_key::kA));

  user.release(XK_a);
}

// What the key emulator relies on when it leaves its release out while the user holds the key:
// the user's own release lets the key go, and the next injected press is a press again.
TEST_F(InjectedInput, ReleaseLeftOutWhileTheUserHoldsTheKeyLeavesNothingStuck) {
  UserKeyboard user(display_);
  ASSERT_TRUE(user.found()) << "the X server has no keyboard besides XTest's";
  inject(*injector_, display_, virtual_key::kA, true);
  user.press(XK_a);

  user.release(XK_a);
  EXPECT_FALSE(programsSeeDown(display_, XK_a)) << "A is stuck after the user let go";

  inject(*injector_, display_, virtual_key::kA, true);
  EXPECT_TRUE(programsSeeDown(display_, XK_a)) << "the injector cannot press A again";
  inject(*injector_, display_, virtual_key::kA, false);
  EXPECT_FALSE(programsSeeDown(display_, XK_a));
}

}  // namespace
