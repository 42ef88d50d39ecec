// The OSC output heard by a receiver nobody here wrote: liblo's oscdump on a
// free local port, fed by the simulated walking platform through the real
// engine in simulated time (25 frames per second, three passes per frame).

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "frame_text.h"
#include "gait_model.h"
#include "locomotion/walk_state.h"
#include "output/movement_axes.h"
#include "output/osc_locomotion.h"
#include "output/walk_intent.h"
#include "platform/liblo/liblo_osc_sender.h"
#include "sensor/frame_parser.h"
#include "sensor/sensor_link.h"
#include "settings/settings_file.h"

namespace {

namespace fs = std::filesystem;

constexpr double kRate = 25.0;
constexpr int kPassesPerFrame = 3;

// A UDP port nobody listens on right now.
std::uint16_t freeUdpPort() {
  const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

// oscdump listening on `port`, its lines going to a file.
class OscDump {
 public:
  OscDump()
      : port_(freeUdpPort()),
        output_(fs::temp_directory_path() /
                ("oscdump-" + std::to_string(::getpid()) + "-" + std::to_string(port_))) {
    pid_ = ::fork();
    if (pid_ == 0) {
      const int out = ::open(output_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(out, STDOUT_FILENO);
      const std::string port = std::to_string(port_);
      ::execlp("oscdump", "oscdump", "-L", port.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
  }
  ~OscDump() {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    fs::remove(output_);
  }

  std::uint16_t port() const { return port_; }

  // The messages heard so far, as "address value" with the value as oscdump
  // prints it; the receipt time is left off.
  std::vector<std::string> messages() const {
    std::ifstream file(output_);
    std::vector<std::string> lines;
    std::string stamp, address, type, value;
    while (file >> stamp >> address >> type >> value) {
      lines.push_back(address + " " + value);
    }
    return lines;
  }

  // Sends `marker` until oscdump prints it: it listens, and everything sent
  // before the marker has been heard.
  bool hears(OscSender& sender, const std::string& marker) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      sender.sendFloat(marker, 1.0f);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      for (const std::string& line : messages()) {
        if (line.starts_with(marker + " ")) {
          return true;
        }
      }
    }
    return false;
  }

 private:
  std::uint16_t port_;
  fs::path output_;
  pid_t pid_ = -1;
};

// Passes every message on to the real sender and notes the frame it went out on.
class NotingSender final : public OscSender {
 public:
  explicit NotingSender(OscSender& real) : real_(real) {}
  bool open(const std::string& host, std::uint16_t port) override { return real_.open(host, port); }
  void sendFloat(std::string_view address, float value) override {
    char text[32];
    std::snprintf(text, sizeof text, "%f", value);
    sent.push_back(std::string(address) + " " + text);
    frames.push_back(frame);
    real_.sendFloat(address, value);
  }
  void close() override { real_.close(); }

  int frame = 0;
  std::vector<std::string> sent;  // as oscdump prints them
  std::vector<int> frames;

 private:
  OscSender& real_;
};

// The platform, the engine and the OSC output on one simulated clock.
class SimulatedWalk {
 public:
  SimulatedWalk(OscSender& sender, double cadence, std::int32_t moveMode)
      : model_(7, cadence), osc_(sender) {
    link_.connected.store(1);
    loadSettingsFromText(state_, "");
    state_.moveMode = moveMode;
    play(Gait::kEmpty, 2.0);
    link_.captureZero();
  }

  // Plays `gait` for `seconds`; `onFrame` sees the state after each frame.
  template <typename OnFrame>
  void play(Gait gait, double seconds, OnFrame onFrame) {
    std::string frame;
    for (int i = 0; i < static_cast<int>(seconds * kRate); ++i) {
      frame.clear();
      appendFrame(model_.advance(gait, 1.0 / kRate), ++counter_, frame);
      for (const char byte : frame) {
        parser_.feed(static_cast<unsigned char>(byte));
      }
      for (int pass = 0; pass < kPassesPerFrame; ++pass) {
        const bool newFrame = state_.updateLocomotion(link_);
        const auto nowMs = static_cast<std::int64_t>(counter_ * 1000 / kRate) + pass;
        osc_.send(movementAxes(state_, intent_.step(state_, newFrame, true, nowMs)), nowMs);
      }
      onFrame(state_, counter_);
      // oscdump writes each line out before it reads the next datagram: a
      // burst faster than a device could send would overflow its socket.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  void play(Gait gait, double seconds) {
    play(gait, seconds, [](const WalkState&, std::int64_t) {});
  }
  void exit() { osc_.stop(); }
  const MovementAxes& sent() const { return osc_.sent(); }

 private:
  GaitModel model_;
  SensorLink link_;
  WalkState state_;
  FrameParser parser_{link_};
  WalkIntent intent_;
  OscLocomotion osc_;
  std::int64_t counter_ = 0;
};

class OscReceiverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(liblo.open("127.0.0.1", dump.port()));
    ASSERT_TRUE(dump.hears(liblo, "/ready"));
  }

  // What oscdump heard between the two markers.
  std::vector<std::string> heardUntil(const std::string& marker) {
    EXPECT_TRUE(dump.hears(liblo, marker));
    std::vector<std::string> heard;
    for (const std::string& line : dump.messages()) {
      if (!line.starts_with("/ready ") && !line.starts_with(marker + " ")) {
        heard.push_back(line);
      }
    }
    return heard;
  }

  OscDump dump;
  OscSenderLiblo liblo;
};

TEST_F(OscReceiverTest, ForwardSpeedRisesWithTheCadenceAndStopsWhenTheWalkerStands) {
  NotingSender noting(liblo);
  std::vector<float> speeds;
  for (const double cadence : {1.2, 1.8, 2.4}) {
    SCOPED_TRACE(cadence);
    SimulatedWalk walk(noting, cadence, 1);
    walk.play(Gait::kWalk, 12.0);
    speeds.push_back(walk.sent().forward);
    EXPECT_GT(walk.sent().forward, 0.0f);
    EXPECT_EQ(walk.sent().sideways, 0.0f);
    EXPECT_EQ(walk.sent().turn, 0.0f);

    // Stop: the walker finishes the step in progress and stands; the zeros go out within a
    // second of the stand's start.
    std::int64_t firstStanding = 0;
    std::int64_t stopped = 0;
    walk.play(Gait::kStand, 4.0, [&](const WalkState&, std::int64_t frame) {
      noting.frame = static_cast<int>(frame + 1);
      firstStanding = firstStanding == 0 ? frame : firstStanding;
      if (stopped == 0 && walk.sent() == MovementAxes{}) {
        stopped = frame;
      }
    });
    ASSERT_GT(stopped, 0);
    EXPECT_LE(stopped - firstStanding, kRate * 1.0);
    walk.exit();
  }
  EXPECT_LT(speeds[0], speeds[1]);
  EXPECT_LT(speeds[1], speeds[2]);
  EXPECT_LE(speeds[2], 0.25f);
  // oscdump heard exactly what was sent, in order.
  const auto heard = heardUntil("/end");
  EXPECT_EQ(heard, noting.sent);
}

TEST_F(OscReceiverTest, TurnsBackwardAndSideStepsGoToTheirAddressesWithTheirSigns) {
  struct Case {
    std::int32_t moveMode;
    Gait gait;
    MovementAxes signs;  // -1, 0 or 1 per axis
  };
  const Case cases[] = {
      {kMoveModeTurn, Gait::kWalk, {1, 0, 0}},
      {kMoveModeTurn, Gait::kWalkLeft, {1, -1, 0}},
      {kMoveModeTurn, Gait::kWalkRight, {1, 1, 0}},
      {kMoveModeSideStep, Gait::kBack, {-1, 0, 0}},
      {kMoveModeSideStep, Gait::kSideLeft, {0, -1, 0}},
      {kMoveModeSideStep, Gait::kSideRight, {0, 1, 0}},
  };
  const auto sign = [](float value) { return value > 0.0f ? 1.0f : value < 0.0f ? -1.0f : 0.0f; };
  for (const Case& c : cases) {
    SCOPED_TRACE(gaitName(c.gait));
    SimulatedWalk walk(liblo, 1.8, c.moveMode);
    walk.play(c.gait, 8.0);
    const MovementAxes& axes = walk.sent();
    EXPECT_EQ((MovementAxes{sign(axes.forward), sign(axes.sideways), sign(axes.turn)}), c.signs);
    walk.exit();
    EXPECT_EQ(walk.sent(), MovementAxes{});
  }
  // The turning mode turns on a backward lean, one way for the whole lean
  // although its heading wavers across straight back.
  SimulatedWalk walk(liblo, 1.8, 1);
  int leftTurnFrames = 0;
  int rightTurnFrames = 0;
  walk.play(Gait::kBack, 8.0, [&](const WalkState&, std::int64_t) {
    leftTurnFrames += walk.sent().turn < 0.0f;
    rightTurnFrames += walk.sent().turn > 0.0f;
    EXPECT_EQ(walk.sent().forward, 0.0f);
  });
  EXPECT_GT(leftTurnFrames + rightTurnFrames, 100);
  EXPECT_EQ(std::min(leftTurnFrames, rightTurnFrames), 0);

  // The last word oscdump heard on every axis is 0.
  walk.exit();
  const std::vector<std::string> heard = heardUntil("/end");
  for (const std::string_view address : kOscAxisAddresses) {
    std::string last;
    for (const std::string& line : heard) {
      if (line.starts_with(std::string(address) + " ")) {
        last = line;
      }
    }
    EXPECT_EQ(last, std::string(address) + " 0.000000");
  }
}

}  // namespace
