// The device object on the fake serial port: connecting, the first zero, a lost line and a
// new connection, as the main loop sees them pass by pass.

#include "app/device.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "locomotion/walk_state.h"
#include "platform/fake/fake_platform.h"
#include "sensor/sensor_link.h"
#include "settings/settings_file.h"
#include "wait_until.h"

namespace {

constexpr int kPort = 3;

// The reader thread of a connection uses the port, the link and the wake signal until its line is
// gone, so a test's device and everything it uses live until the process ends.
struct DeviceOnFakePort {
  DeviceOnFakePort() {
    loadSettingsFromText(state, "");
    state.comID = kPort;
    fake.serialPort.addPort(kPort);
  }

  PlatformFake fake;
  Platform platform = fake.platform();
  SensorLink link;
  WalkState state;
  Device device{platform, link, state};

  // One device frame with every reading `value`; returns once the reader has stored it.
  void sendFrame(float value) {
    ++counter;
    std::string frame = "!";
    for (int field = 0; field < SensorLink::kFieldCount; ++field) {
      frame += std::to_string(value) + ",";
    }
    frame += std::to_string(counter) + "\r\n";
    fake.serialPort.feed(frame);
    ASSERT_TRUE(
        waitUntil([this] { return link.frameCounter.load() == static_cast<float>(counter); }));
  }
  DevicePass poll() {
    fake.sleeper.advance(40);
    return device.poll(fake.sleeper.nowMilliseconds());
  }

  int counter = 0;
};

// Never destroyed (a reader may still run), but kept reachable for the leak check.
DeviceOnFakePort& keptDevice() {
  static auto& kept = *new std::vector<DeviceOnFakePort*>();
  kept.push_back(new DeviceOnFakePort);
  return *kept.back();
}

TEST(Device, ConnectsOnceAndKeepsItsPortWhileConnected) {
  DeviceOnFakePort& d = keptDevice();
  EXPECT_FALSE(d.device.connected());

  d.device.connect();
  ASSERT_TRUE(d.device.connected());
  EXPECT_EQ(d.fake.sleeper.sleeps(), std::vector<int>{500});  // the first zero's wait

  d.state.comID = 5;
  d.device.connect();
  EXPECT_EQ(d.fake.serialPort.openAttempts(), std::vector<int>{kPort});
  EXPECT_EQ(d.link.portNumber, kPort);
}

TEST(Device, ASilentDeviceIsZeroedOnItsFirstWholeFrameAndDrivesNothingBefore) {
  DeviceOnFakePort& d = keptDevice();
  d.device.connect();
  // Nothing came during the wait: the zero holds the reset values, as the link's record says.
  EXPECT_EQ(d.link.zeroOffset[0], -1.0f);
  DevicePass pass = d.poll();
  EXPECT_TRUE(pass.sampled);
  EXPECT_FALSE(pass.inputLive);

  d.sendFrame(250.0f);
  pass = d.poll();
  EXPECT_EQ(d.link.zeroOffset[0], 250.0f);
  EXPECT_EQ(d.state.load[0], 0.0f) << "the first frame is judged against its own zero";
  EXPECT_TRUE(pass.newFrame);
  EXPECT_TRUE(pass.inputLive);

  d.sendFrame(400.0f);
  d.poll();
  EXPECT_EQ(d.link.zeroOffset[0], 250.0f) << "the zero is taken once";
  EXPECT_EQ(d.state.load[0], 150.0f);
}

// On a busy machine a pass may come after two frames: the frame gate then passes over the
// walking state's per-frame work, but the frames flow, so the input stays live and the pass
// works on the newest frame.
TEST(Device, FramesThatCameTwoAPassStillFlow) {
  DeviceOnFakePort& d = keptDevice();
  d.device.connect();
  d.sendFrame(250.0f);
  ASSERT_TRUE(d.poll().inputLive);
  for (int pass = 0; pass < 20; ++pass) {
    SCOPED_TRACE(pass);
    d.sendFrame(260.0f);
    d.sendFrame(270.0f);
    const DevicePass late = d.poll();
    EXPECT_TRUE(late.newFrame);
    EXPECT_TRUE(late.inputLive);
  }
  EXPECT_EQ(d.state.load[0], 20.0f);
  // A device that stopped sending is still a stall.
  for (int pass = 0; pass < 7; ++pass) {
    d.poll();
  }
  EXPECT_FALSE(d.poll().inputLive);
}

TEST(Device, ALostLineIsLetGoAndTheNextConnectionStartsAsTheProgramDoes) {
  DeviceOnFakePort& d = keptDevice();
  d.state.numStep = 7;
  d.device.connect();
  d.sendFrame(0.0f);
  d.poll();
  // Loads that rise frame by frame: walking.
  for (float load = 100.0f; load < 2000.0f; load += 300.0f) {
    d.sendFrame(load);
    d.poll();
  }
  ASSERT_EQ(d.state.walking, 1);
  ASSERT_TRUE(d.device.inputLive());

  d.fake.serialPort.unplug(kPort);
  ASSERT_TRUE(waitUntil([&] { return d.link.lineLost.load() == 1; }));
  DevicePass pass = d.poll();
  EXPECT_TRUE(pass.lost);
  EXPECT_TRUE(pass.connectionChanged);
  EXPECT_FALSE(pass.sampled);
  EXPECT_FALSE(d.device.connected());
  EXPECT_FALSE(d.device.inputLive());
  EXPECT_EQ(d.device.msUntilNextPass(d.fake.sleeper.nowMilliseconds()), 1000);

  // Plugged in again: the next attempt, a second later, connects.
  d.fake.serialPort.addPort(kPort);
  d.fake.sleeper.advance(999);
  pass = d.poll();
  EXPECT_TRUE(pass.connectionChanged);
  ASSERT_TRUE(d.device.connected());
  EXPECT_FALSE(pass.inputLive);
  const WalkState& s = d.state;
  EXPECT_EQ(s.walking, 0);
  EXPECT_FALSE(s.leftArmed || s.rightArmed);
  EXPECT_EQ(s.prevLeftAverage, 0.0f);
  EXPECT_EQ(s.leftDeltaHistory, decltype(s.leftDeltaHistory){});
  EXPECT_EQ(s.lateralHistory, decltype(s.lateralHistory){});
  EXPECT_EQ(s.lastFrameCounter, 0.0f);
  EXPECT_EQ(s.numStep, 7) << "the step total is a setting, kept";

  // The empty platform's first frame of the new connection is its zero; nothing walks.
  d.counter = 0;
  d.sendFrame(0.0f);
  pass = d.poll();
  EXPECT_TRUE(pass.inputLive);
  EXPECT_EQ(s.walking, 0);
  EXPECT_EQ(s.motionLevel, 0.0f);
}

}  // namespace
