/*
 * Checks what OscLocomotion passes to a fake OSC sender as axes are fed to it on a simulated
 * millisecond clock. Only the axes that changed are sent. All three are refreshed about every half
 * second. Each stop, whether from zero axes or from stop(), sends the zeros for every axis three
 * times and then falls silent.
 */
#include "output/osc_locomotion.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/fake/fake_osc_sender.h"

namespace {

using Message = OscSenderFake::Message;

// The expected stream for a stop: a zero on every axis address, in address order, `repeats` times.
std::vector<Message> zerosTimes(int repeats) {
  std::vector<Message> messages;
  for (int i = 0; i < repeats; ++i) {
    for (const auto address : kOscAxisAddresses) {
      messages.push_back({std::string(address), 0.0f});
    }
  }
  return messages;
}

// Sends axes as the loop does, one pass per call, 1 ms apart.
class OscLocomotionTest : public ::testing::Test {
 protected:
  OscLocomotionTest() { sender.open("127.0.0.1", 9000); }

  void passes(const MovementAxes& axes, int count) {
    for (int i = 0; i < count; ++i) {
      osc.send(axes, nowMs);
      ++nowMs;
    }
  }

  // Declared before `osc`, so it is built first: `osc` keeps it as its sender.
  OscSenderFake sender;
  OscLocomotion osc{sender};
  std::int64_t nowMs = 100000;
};

TEST_F(OscLocomotionTest, TellsTheAppZeroOnceAtTheStartThenNothingWhileStanding) {
  passes({}, 1000);
  EXPECT_EQ(sender.messages(), zerosTimes(3));
}

TEST_F(OscLocomotionTest, SendsOnlyChangesAndRefreshesTwiceASecond) {
  passes({0.2f, 0.0f, 0.0f}, 1);
  EXPECT_EQ(sender.messages(), (std::vector<Message>{{"/input/Vertical", 0.2f},
                                                     {"/input/Horizontal", 0.0f},
                                                     {"/input/LookHorizontal", 0.0f}}));
  sender.clearMessages();
  // Standing values: only the refresh of all three, about every half second.
  passes({0.2f, 0.0f, 0.0f}, 5000);
  const std::vector<Message>& sent = sender.messages();
  ASSERT_EQ(sent.size(), 10u * 3);
  for (std::size_t i = 0; i < sent.size(); ++i) {
    EXPECT_EQ(sent[i].address, kOscAxisAddresses[i % 3]);
  }
  // A change sends only the axes that changed.
  sender.clearMessages();
  // Forward drops from 0.2 to 0 and sideways rises to -0.04, but turn stays 0, so only two
  // messages go out.
  passes({0.0f, -0.04f, 0.0f}, 1);
  EXPECT_EQ(sender.messages(),
            (std::vector<Message>{{"/input/Vertical", 0.0f}, {"/input/Horizontal", -0.04f}}));
  EXPECT_EQ(osc.sent(), (MovementAxes{0.0f, -0.04f, 0.0f}));
}

TEST_F(OscLocomotionTest, EveryStopGoesOutThreeTimesAndOnlyOnce) {
  passes({0.2f, 0.1f, 0.0f}, 10);
  sender.clearMessages();
  passes({}, 1000);
  EXPECT_EQ(sender.messages(), zerosTimes(3));
  // Switched off after walking: the same, once.
  passes({0.0f, 0.0f, 0.3f}, 1);
  sender.clearMessages();
  // The second stop adds nothing: the stop already went out.
  osc.stop();
  osc.stop();
  EXPECT_EQ(sender.messages(), zerosTimes(3));
  EXPECT_EQ(osc.sent(), MovementAxes{});
}

}  // namespace
