#include <winsock2.h>
// After winsock2.h, which must come before windows.h.
#include <gtest/gtest.h>
#include <windows.h>

#include <array>
#include <string>
#include <vector>

#include "platform/input_injector.h"
#include "platform/win32/win32_datagram.h"
#include "platform/win32/win32_input.h"
#include "platform/win32/win32_instance_guard.h"
#include "platform/win32/win32_osc.h"
#include "platform/win32/win32_serial.h"

namespace {

std::string uniqueName(const char* what) {
  return std::string("Veltrad-test-") + what + "-" + std::to_string(GetCurrentProcessId());
}

TEST(InstanceGuardWin32, RefusesASecondHolderUntilTheFirstLetsGo) {
  const std::string name = uniqueName("guard");
  InstanceGuardWin32 first(name);
  InstanceGuardWin32 second(name);
  ASSERT_TRUE(first.acquire());
  EXPECT_FALSE(second.acquire());
  EXPECT_FALSE(second.acquire());
  first.release();
  EXPECT_TRUE(second.acquire());
}

// A UDP socket bound to 127.0.0.1 on a free port, as a telemetry listener would have.
class LoopbackReceiver {
 public:
  LoopbackReceiver() {
    WSADATA data{};
    WSAStartup(MAKEWORD(2, 2), &data);
    socket_ = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    int length = sizeof address;
    getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    // A lost datagram fails the test instead of hanging it.
    const DWORD timeoutMs = 10000;
    setsockopt(socket_, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeoutMs),
               sizeof timeoutMs);
  }
  ~LoopbackReceiver() {
    closesocket(socket_);
    WSACleanup();
  }

  std::uint16_t port() const { return port_; }

  std::vector<char> receive() {
    std::vector<char> buffer(1024);
    const int length = recv(socket_, buffer.data(), static_cast<int>(buffer.size()), 0);
    buffer.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
    return buffer;
  }

 private:
  SOCKET socket_ = INVALID_SOCKET;
  std::uint16_t port_ = 0;
};

TEST(DatagramSenderWin32, WholeBufferArrivesAsOneDatagramOnLoopback) {
  LoopbackReceiver receiver;
  ASSERT_NE(receiver.port(), 0);
  DatagramSenderWin32 sender(receiver.port());
  std::array<char, 256> record{};
  for (std::size_t i = 0; i < record.size(); ++i) {
    record[i] = static_cast<char>(i * 7);
  }
  // Opening again after a close starts the socket library afresh.
  sender.open();
  sender.close();
  sender.open();
  sender.send(record);
  const std::vector<char> received = receiver.receive();
  ASSERT_EQ(received.size(), record.size());
  EXPECT_TRUE(std::equal(received.begin(), received.end(), record.begin()));
  sender.close();
}

std::vector<INPUT> sentInputs;
std::vector<int> sentCounts;

unsigned recordInputs(unsigned count, INPUT* inputs, int size) {
  EXPECT_EQ(size, static_cast<int>(sizeof(INPUT)));
  sentCounts.push_back(static_cast<int>(count));
  sentInputs.insert(sentInputs.end(), inputs, inputs + count);
  return count;
}

TEST(InputInjectorWin32, SendsEachEventAloneWithExactlyItsFlags) {
  sentInputs.clear();
  sentCounts.clear();
  InputInjectorWin32 injector(recordInputs);
  injector.sendKey({'W', 0x11, kKeyEventUnicode});
  injector.sendKey({'W', 0x11, kKeyEventUnicode | kKeyEventKeyUp});
  injector.sendMouse({0, 0, kMouseEventLeftDown});
  injector.sendMouse({-3, 0, kMouseEventMove});

  ASSERT_EQ(sentInputs.size(), 4u);
  EXPECT_EQ(sentCounts, (std::vector<int>{1, 1, 1, 1}));
  const DWORD keyFlags[] = {4, 6};  // Unicode press; Unicode with key-up
  for (int i = 0; i < 2; ++i) {
    const INPUT& key = sentInputs[static_cast<std::size_t>(i)];
    EXPECT_EQ(key.type, static_cast<DWORD>(INPUT_KEYBOARD));
    EXPECT_EQ(key.ki.wVk, 'W');
    EXPECT_EQ(key.ki.wScan, 0x11);
    EXPECT_EQ(key.ki.dwFlags, keyFlags[i]);
    EXPECT_EQ(key.ki.time, 0u);
    EXPECT_EQ(key.ki.dwExtraInfo, 0u);
  }
  const INPUT& press = sentInputs[2];
  EXPECT_EQ(press.type, static_cast<DWORD>(INPUT_MOUSE));
  EXPECT_EQ(press.mi.dx, 0);
  EXPECT_EQ(press.mi.dwFlags, static_cast<DWORD>(MOUSEEVENTF_LEFTDOWN));
  EXPECT_EQ(press.mi.mouseData, 0u);
  const INPUT& move = sentInputs[3];
  EXPECT_EQ(move.mi.dx, -3);
  EXPECT_EQ(move.mi.dy, 0);
  EXPECT_EQ(move.mi.dwFlags, static_cast<DWORD>(MOUSEEVENTF_MOVE));
}

TEST(InputInjectorWin32, ScanCodesComeFromTheKeyboardLayout) {
  InputInjectorWin32 injector;
  // Positions of the key, the same on the layouts this runs with (US under Wine's Xvfb).
  EXPECT_EQ(injector.scanCodeOf('W'), 0x11);
  EXPECT_EQ(injector.scanCodeOf('A'), 0x1E);
  EXPECT_EQ(injector.scanCodeOf(0), 0);
}

TEST(OscSenderWin32, SaysOnceThatTheBuildHasNoOscAndStaysOff) {
  OscSenderWin32 sender;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(sender.open("127.0.0.1", 9000));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "win32: OSC output is not available in the Windows build\n");
}

TEST(SerialPortWin32, MissingPortStaysClosed) {
  SerialPortWin32 port;
  EXPECT_FALSE(port.open(0));
}

}  // namespace
