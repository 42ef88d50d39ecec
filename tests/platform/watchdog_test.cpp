// What the program holds outside itself, the watchdog thread that lets go of it when the main
// loop stops, and the guardian's rule that lets go of it from another process.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/fake/fake_gamepad.h"
#include "platform/fake/fake_input_injector.h"
#include "platform/fake/fake_osc_sender.h"
#include "platform/guardian_watch.h"
#include "platform/held_outputs_record.h"
#include "platform/watchdog_thread.h"
#include "wait_until.h"

namespace {

constexpr std::uint16_t kW = 87;
constexpr std::uint16_t kA = 65;

// The watchdog's own connections: they are used on its thread and read on the test's.
class LockedInput final : public InputInjector {
 public:
  // Gives no scan code and no key repeat. It only records what it is sent, under the lock, and
  // events() returns a copy so the test compares outside the lock.
  std::uint16_t scanCodeOf(std::uint16_t) override { return 0; }
  std::optional<KeyRepeat> keyRepeat() override { return std::nullopt; }
  void sendKey(const KeyInput& input) override {
    std::lock_guard lock(mutex_);
    events_.push_back(InjectedEvent::key(input.virtualKey, input.scanCode, input.flags));
  }
  void sendMouse(const MouseInput& input) override {
    std::lock_guard lock(mutex_);
    events_.push_back(InjectedEvent::mouse(input.dx, input.dy, input.flags));
  }
  std::vector<InjectedEvent> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }

 private:
  // Mutable so that the const events() can still lock it.
  mutable std::mutex mutex_;
  std::vector<InjectedEvent> events_;
};

// Records each open as "host:port" and each send as "address=value". std::to_string writes six
// decimals, hence "/input/Vertical=0.000000" in the checks below.
class LockedOsc final : public OscSender {
 public:
  bool open(const std::string& host, std::uint16_t port) override {
    std::lock_guard lock(mutex_);
    opens_.push_back(host + ":" + std::to_string(port));
    return true;
  }
  void sendFloat(std::string_view address, float value) override {
    std::lock_guard lock(mutex_);
    sent_.push_back(std::string(address) + "=" + std::to_string(value));
  }
  void close() override {}
  std::vector<std::string> sent() const {
    std::lock_guard lock(mutex_);
    return sent_;
  }
  std::vector<std::string> opens() const {
    std::lock_guard lock(mutex_);
    return opens_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> sent_;
  std::vector<std::string> opens_;
};

// Five changes are reported: W down, A down, the left button down, the open and Vertical at 0.5.
// The repeated W, the mouse move and Horizontal at 0.0 leave the held state as it was. All five
// input events still reach the program's injector.
TEST(HeldOutputsRecord, FollowsWhatThePressesAndTheOscValuesLeaveHeld) {
  InputInjectorFake programInput;
  OscSenderFake programOsc;
  HeldOutputsRecord record(programInput, programOsc);
  std::vector<HeldOutputs> told;
  record.onChange([&](const HeldOutputs& held) { told.push_back(held); });

  record.input().sendKey({kW, 0, 0});
  record.input().sendKey({kA, 0, 0});
  record.input().sendKey({kW, 0, 0});  // a repeat changes nothing
  record.input().sendMouse({0, 0, kMouseEventLeftDown});
  record.input().sendMouse({5, 0, kMouseEventMove});
  ASSERT_TRUE(record.osc().open("quest.local", 9000));
  record.osc().sendFloat("/input/Vertical", 0.5f);
  record.osc().sendFloat("/input/Horizontal", 0.0f);
  // Keys are held by the scan code the fake assigns. The mouse button is held, the OSC destination
  // is recorded, and only the axis with a nonzero value counts as moving.
  HeldOutputs expected{{InputInjectorFake::scanCodeRule(kW), InputInjectorFake::scanCodeRule(kA)},
                       true,
                       "quest.local",
                       9000,
                       {"/input/Vertical"}};
  EXPECT_EQ(record.now(), expected);
  EXPECT_EQ(told.size(), 5u) << "one call per change";
  EXPECT_EQ(programInput.takeEvents().size(), 5u) << "everything passes through";
  EXPECT_EQ(HeldOutputs::fromText(record.now().text()), expected);

  // Every key-up, the button release and a zero on the moving axis clear the record. The last
  // change reported equals the final empty state.
  record.input().sendKey({kW, 0, kKeyEventKeyUp});
  record.input().sendKey({kA, 0, kKeyEventKeyUp});
  record.input().sendMouse({0, 0, kMouseEventLeftUp});
  record.osc().sendFloat("/input/Vertical", 0.0f);
  EXPECT_FALSE(record.now().anything());
  EXPECT_EQ(told.back(), record.now());
}

// With the pad attached, an off-centre move marks the record. While paused, a further off-centre
// move never reaches the pad but the centring does, so the pad sees only the first move and the
// centre.
TEST(HeldOutputsRecord, FollowsTheSticksOfTheAttachedGamepad) {
  InputInjectorFake programInput;
  OscSenderFake programOsc;
  HeldOutputsRecord record(programInput, programOsc);
  GamepadFake pad;
  record.attachGamepad(&pad);
  record.gamepad().moveSticks({0, -12000, 0});
  EXPECT_TRUE(record.now().padOffCentre);
  EXPECT_EQ(HeldOutputs::fromText(record.now().text()), record.now());
  record.pause(true);
  record.gamepad().moveSticks({0, -20000, 0});  // moving is dropped while paused,
  record.gamepad().moveSticks({});              // centring is not
  record.pause(false);
  EXPECT_EQ(pad.moves, (std::vector<PadSticks>{{0, -12000, 0}, {}}));
  EXPECT_FALSE(record.now().anything());
}

// The text form must give back each host unchanged, whether it has a blank inside, ends in "end"
// or is empty.
TEST(HeldOutputs, TheTextKeepsAHostWithBlanksOrEndingInEnd) {
  for (const std::string host : {"a b", "legend", ""}) {
    HeldOutputs held{{9, 300}, false, host, 1, {"/x", "/y"}};
    EXPECT_EQ(HeldOutputs::fromText(held.text()), held) << held.text();
  }
}

// The record wraps the program's own fakes. ownInput_ and ownOsc_ are the watchdog's separate
// connections, locked because the watchdog writes them from its thread while the test reads them.
class WatchdogThreadTest : public ::testing::Test {
 protected:
  WatchdogThreadTest() : record_(programInput_, programOsc_) {}

  void holdKeyButtonAndAxis() {
    record_.osc().open("127.0.0.1", 9000);
    record_.input().sendKey({kW, 0, 0});
    record_.input().sendMouse({0, 0, kMouseEventLeftDown});
    record_.osc().sendFloat("/input/Vertical", 0.25f);
  }

  // The watchdog releases the key by scan code alone (virtual key 0 with the scan-code flag),
  // followed by the left button up, in this order.
  std::vector<InjectedEvent> expectedRelease() const {
    return {InjectedEvent::key(0, InputInjectorFake::scanCodeRule(kW),
                               kKeyEventKeyUp | kKeyEventScanCode),
            InjectedEvent::mouse(0, 0, kMouseEventLeftUp)};
  }

  InputInjectorFake programInput_;
  OscSenderFake programOsc_;
  HeldOutputsRecord record_;
  LockedInput ownInput_;
  LockedOsc ownOsc_;
};

// Fifty passes five milliseconds apart span about a quarter of a second of a running loop, and no
// release may happen during them.
TEST_F(WatchdogThreadTest, LetsGoOnceWhenTheLoopStopsAndTellsTheLoopOnItsNextPass) {
  WatchdogThread watchdog(record_, ownInput_, ownOsc_);
  holdKeyButtonAndAxis();
  ::testing::internal::CaptureStderr();
  // Passes every few milliseconds: nothing happens.
  for (int pass = 0; pass < 50; ++pass) {
    EXPECT_FALSE(watchdog.heartbeat());
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(ownInput_.events().empty());
  // Then no pass: the watchdog lets go through its own connections.
  ASSERT_TRUE(waitUntil([&] { return !ownInput_.events().empty(); }));
  // Waiting 300 ms more, beyond another quarter second without a pass, shows that a stopped loop
  // is released from only once.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(ownInput_.events(), expectedRelease()) << "once, however long the loop stays away";
  EXPECT_EQ(ownOsc_.sent(), std::vector<std::string>(3, "/input/Vertical=0.000000"));
  EXPECT_EQ(ownOsc_.opens(), std::vector<std::string>{"127.0.0.1:9000"});
  // The first pass after the release reports it to the loop, and the pass after that no longer
  // does.
  EXPECT_TRUE(watchdog.heartbeat());
  EXPECT_FALSE(watchdog.heartbeat());
  const std::string told = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(told,
            "watchdog: the main loop stopped for a quarter of a second; let go of the keys, the "
            "mouse button, the VR app's movement and the gamepad's sticks\n");
}

// The pad as the watchdog's thread reaches it: moves may come from either thread.
class LockedGamepad final : public Gamepad {
 public:
  // Stores each move under the lock, since both the record on the test's thread and the watchdog's
  // thread may move the pad.
  void moveSticks(const PadSticks& sticks) override {
    std::lock_guard lock(mutex_);
    moves_.push_back(sticks);
  }
  std::vector<PadSticks> moves() const {
    std::lock_guard lock(mutex_);
    return moves_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<PadSticks> moves_;
};

// The pad receives two moves: the walking move passed through by the record, then the centring
// sent by the watchdog once no pass arrives.
TEST_F(WatchdogThreadTest, CentresTheGamepadsSticksWhenTheLoopStops) {
  LockedGamepad pad;
  record_.attachGamepad(&pad);
  const PadSticks walking{0, -12000, 0};
  WatchdogThread watchdog(record_, ownInput_, ownOsc_);
  ::testing::internal::CaptureStderr();
  record_.gamepad().moveSticks(walking);
  EXPECT_TRUE(record_.now().padOffCentre);
  // No pass: the watchdog centres the sticks on the program's own pad.
  ASSERT_TRUE(waitUntil([&] { return pad.moves().size() == 2; }));
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(pad.moves(), (std::vector<PadSticks>{walking, {}}));
  EXPECT_TRUE(watchdog.heartbeat());
  // Detached, the pad hears nothing more.
  record_.attachGamepad(nullptr);
  record_.gamepad().moveSticks(walking);
  EXPECT_EQ(pad.moves().size(), 2u);
  EXPECT_FALSE(record_.now().anything());
}

// 400 ms without any pass would trigger a release, but with nothing held there is no event, no
// message and nothing for the next pass to report.
TEST_F(WatchdogThreadTest, StaysQuietWhileNothingIsHeld) {
  WatchdogThread watchdog(record_, ownInput_, ownOsc_);
  ::testing::internal::CaptureStderr();
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  EXPECT_TRUE(ownInput_.events().empty());
  EXPECT_FALSE(watchdog.heartbeat());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

// The first hook reports a pending suspension request, and exchange clears it so it is taken once.
// The second hook runs at the stop and records how many release events came before it, which must
// be the full release of two.
TEST_F(WatchdogThreadTest, ASuspensionLetsGoFirstThenStops) {
  std::atomic<bool> requested{false};
  std::atomic<std::size_t> releasedBeforeStop{0};
  WatchdogThread watchdog(record_, ownInput_, ownOsc_,
                          {[&] { return requested.exchange(false); },
                           [&] { releasedBeforeStop = ownInput_.events().size(); }});
  holdKeyButtonAndAxis();
  watchdog.heartbeat();
  requested = true;
  ASSERT_TRUE(waitUntil([&] { return releasedBeforeStop.load() != 0; }));
  EXPECT_EQ(releasedBeforeStop.load(), expectedRelease().size());
  EXPECT_TRUE(watchdog.heartbeat());
}

// The guardian's rule, with a heartbeat page of the test's own and the program played by the
// test: it beats, stops beating, runs on and ends.
TEST(GuardianWatch, LetsGoOfAStoppedProgramOnceAndOfAnEndedOne) {
  // Taking a held record opens its OSC destination at once. Zeros can then go out as soon as they
  // are due.
  GuardianHeartbeat heartbeat;
  OscSenderFake osc;
  std::vector<HeldOutputs> letGo;
  GuardianWatch watch(&heartbeat, osc, [&](const HeldOutputs& held) { letGo.push_back(held); });
  HeldOutputs held;
  held.keys = {17};
  held.oscHost = "127.0.0.1";
  held.oscPort = 9000;
  held.oscMoving = {"/input/Vertical"};
  watch.take(held);
  EXPECT_EQ(osc.opens(), std::vector<std::string>{"127.0.0.1:9000"}) << "before zeros are due";
  ::testing::internal::CaptureStderr();
  const auto runFor = [&](std::chrono::milliseconds duration) {
    const auto end = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < end) {
      // While the program beats every five milliseconds, each pass finds nothing let go.
      EXPECT_FALSE(beatAndTakeLetGo(heartbeat));
      watch.look();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  };
  // The guardian looks again after a while without a pass.
  const auto stopFor = [&](std::chrono::milliseconds duration) {
    std::this_thread::sleep_for(duration);
    watch.look();
  };
  runFor(std::chrono::milliseconds(400));
  EXPECT_TRUE(letGo.empty()) << "a program that runs is left alone";
  // Two 300 ms pauses are each longer than a quarter second, yet only the first lets go.
  stopFor(std::chrono::milliseconds(300));
  stopFor(std::chrono::milliseconds(300));
  EXPECT_EQ(letGo, std::vector<HeldOutputs>{held}) << "once, however long the program stays away";
  EXPECT_TRUE(beatAndTakeLetGo(heartbeat)) << "the program hears of it with its next pass";
  // After the program runs briefly and stops again, the let-go fires a second time. The program
  // ending while still holding fires a third.
  runFor(std::chrono::milliseconds(100));
  stopFor(std::chrono::milliseconds(300));
  EXPECT_EQ(letGo.size(), 2u) << "a second stop is let go of as well";
  watch.programEnded();
  EXPECT_EQ(letGo.size(), 3u);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "guardian: the program has not run for a quarter of a second (stopped or hung); let "
            "go of its keys and the VR app's movement until it runs again\n"
            "guardian: the program ended while holding keys or moving a VR app; let go of them\n");
}

// With nothing taken, neither a 300 ms stop nor the program's end lets go of anything or writes a
// message.
TEST(GuardianWatch, StaysQuietWhileNothingIsHeld) {
  GuardianHeartbeat heartbeat;
  OscSenderFake osc;
  int letGo = 0;
  GuardianWatch watch(&heartbeat, osc, [&](const HeldOutputs&) { ++letGo; });
  ::testing::internal::CaptureStderr();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  watch.look();
  watch.programEnded();
  EXPECT_EQ(letGo, 0);
  EXPECT_FALSE(beatAndTakeLetGo(heartbeat));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

}  // namespace
