// The telemetry sender over a real UDP socket on 127.0.0.1.

#include "output/telemetry_sender.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "default_settings.h"
#include "locomotion/walk_state.h"
#include "platform/posix/posix_datagram.h"
#include "settings/settings_file.h"

namespace {

// The start-up defaults with every load 0 over a maximum of 100.
WalkState restingState() {
  WalkState state = defaultSettings();
  state.loadMax.fill(100.0f);
  return state;
}

constexpr std::string_view kRestingText =
    "0.000000,0.000000,0.000000,0.000000,0.000000,0.000000,0.000000,0.000000,"
    "0.040000,0.000000,0.000000,0.000000,-45.000000,45.000000,-120.000000,120.000000,"
    "0.250000,0.080000\n";

class TelemetrySenderOverUdp : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(receiver_.bind(0), DatagramReceiver::BindResult::kBound);
    socket_ = std::make_unique<DatagramSenderPosix>(receiver_.boundPort());
    sender_ = std::make_unique<TelemetrySender>(*socket_);
    sender_->open();
  }

  // The next datagram, whole; its length is the size of the result.
  std::string receive() {
    std::array<char, 1024> buffer{};
    const auto length = receiver_.receive(buffer);
    EXPECT_TRUE(length.has_value());
    return std::string(buffer.data(), length.value_or(0));
  }

  DatagramReceiverPosix receiver_;
  std::unique_ptr<DatagramSenderPosix> socket_;
  std::unique_ptr<TelemetrySender> sender_;
};

TEST_F(TelemetrySenderOverUdp, SendsTheRecordTextNulAndZeroFillerIn256Bytes) {
  // A longer record first: its tail must not linger in the next one's filler.
  WalkState wide = restingState();
  wide.headingAngle = -179.999f;
  wide.load.fill(-123456.0f);
  sender_->send(wide);
  sender_->send(restingState());

  const std::string first = receive();
  EXPECT_EQ(first.size(), 256u);
  const std::string second = receive();
  ASSERT_EQ(second.size(), 256u);
  EXPECT_EQ(std::string_view(second).substr(0, second.find('\0')), kRestingText);
  EXPECT_TRUE(std::all_of(second.begin() + kRestingText.size(), second.end(),
                          [](char c) { return c == '\0'; }));
}

TEST_F(TelemetrySenderOverUdp, SendsNothingForARecordThatDoesNotFit) {
  WalkState huge = restingState();
  huge.thresholdFL = huge.thresholdFR = huge.thresholdL = huge.thresholdR = 1e30f;
  ::testing::internal::CaptureStderr();
  sender_->send(huge);
  sender_->send(huge);
  const std::string told = ::testing::internal::GetCapturedStderr();
  sender_->send(restingState());

  // Datagrams on the loopback arrive in order: the first one here is the third record.
  const std::string received = receive();
  EXPECT_EQ(std::string_view(received).substr(0, received.find('\0')), kRestingText);
  // Said once, naming the values that take the room.
  EXPECT_EQ(told,
            "telemetry: the record does not fit in 255 bytes and is not sent while "
            "thresholdFL=1.0000000150474662e+30, thresholdFR=1.0000000150474662e+30, "
            "thresholdL=1.0000000150474662e+30, thresholdR=1.0000000150474662e+30\n");
}

TEST_F(TelemetrySenderOverUdp, SendsAgainAfterReopening) {
  sender_->close();
  sender_->send(restingState());  // closed: goes nowhere
  sender_->open();
  WalkState moved = restingState();
  moved.walkSpeedLR = 0.5f;
  sender_->send(moved);

  const std::string received = receive();
  EXPECT_NE(received.find(",0.500000\n"), std::string::npos);
}

}  // namespace
