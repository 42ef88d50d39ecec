// The two floors bench/e2e measures the program against, on the same device,
// display and socket:
//   e2e_floor event DEVICE   wakes on the device, parses and sends one record
//                            per frame: the least latency a frame can have;
//   e2e_floor loop DEVICE    a reader thread plus a 1 ms loop that updates,
//                            sends the record and injects three key events
//                            on every pass: the least processor time the
//                            program's loop shape can cost.
// Runs until killed. DISPLAY names the X server of the key events.

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <string_view>
#include <thread>

#include "locomotion/walk_state.h"
#include "output/telemetry_sender.h"
#include "platform/posix/posix_datagram.h"
#include "platform/virtual_keys.h"
#include "platform/x11/x11_input_injector.h"
#include "sensor/frame_parser.h"
#include "sensor/sensor_link.h"
#include "settings/settings_file.h"

namespace {

int openDevice(const char* path) {
  const int fd = ::open(path, O_RDONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    std::perror(path);
  }
  return fd;
}

// Reads blocks and parses them; calls `onFrame` after a block that ended a frame.
template <typename OnFrame>
void readFrames(int fd, SensorLink& link, OnFrame onFrame) {
  FrameParser parser(link);
  std::array<unsigned char, 512> block;
  for (;;) {
    pollfd wait{fd, POLLIN, 0};
    ::poll(&wait, 1, -1);
    const ssize_t count = ::read(fd, block.data(), block.size());
    if (count <= 0) {
      return;
    }
    if (parser.feed(block.data(), static_cast<std::size_t>(count))) {
      onFrame();
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || (std::string_view(argv[1]) != "event" && std::string_view(argv[1]) != "loop")) {
    std::fputs("usage: e2e_floor event|loop DEVICE\n", stderr);
    return 2;
  }
  const int fd = openDevice(argv[2]);
  if (fd < 0) {
    return 1;
  }
  ::prctl(PR_SET_TIMERSLACK, 1000UL);
  static SensorLink link;
  link.connected = 1;
  static WalkState state;
  loadSettingsFromText(state, "");
  DatagramSenderPosix socket;
  TelemetrySender telemetry(socket);
  telemetry.open();

  if (std::string_view(argv[1]) == "event") {
    readFrames(fd, link, [&] {
      state.updateLocomotion(link);
      telemetry.send(state);
    });
    return 0;
  }

  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fputs("e2e_floor: cannot open display\n", stderr);
    return 1;
  }
  InputInjectorX11 input(display);
  std::thread([fd] { readFrames(fd, link, [] {}); }).detach();
  const KeyInput press{virtual_key::kW, 0, kKeyEventScanCode};
  const KeyInput releaseLeft{virtual_key::kA, 0, kKeyEventScanCode | kKeyEventKeyUp};
  const KeyInput releaseRight{virtual_key::kD, 0, kKeyEventScanCode | kKeyEventKeyUp};
  for (;;) {
    state.updateLocomotion(link);
    telemetry.send(state);
    input.sendKey(press);
    input.sendKey(releaseLeft);
    input.sendKey(releaseRight);
    input.flush();
    const timespec period{0, 1000000};
    ::clock_nanosleep(CLOCK_MONOTONIC, 0, &period, nullptr);
  }
}
