#include <winsock2.h>
// After winsock2.h, which must come before windows.h.
#include <gtest/gtest.h>
#include <windows.h>
// After windows.h.
#include <iphlpapi.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "locomotion/walk_state.h"
#include "output/key_emulator.h"
#include "output/walk_intent.h"
#include "platform/input_injector.h"
#include "platform/osc_message.h"
#include "platform/win32/win32_autostart.h"
#include "platform/win32/win32_datagram.h"
#include "platform/win32/win32_input_injector.h"
#include "platform/win32/win32_instance_guard.h"
#include "platform/win32/win32_osc_sender.h"
#include "platform/win32/win32_serial.h"
#include "platform/win32/win32_text.h"
#include "platform/win32/win32_user_keys.h"

namespace {

std::string uniqueName(const char* what) {
  return std::string("Veltrad-test-") + what + "-" + std::to_string(GetCurrentProcessId());
}

// The Run value holds this executable's quoted path with --tray while on, and is gone when off;
// turning off what is already off is no failure.
TEST(AutostartWin32, WritesAndRemovesTheRunValue) {
  static constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
  const auto runValue = []() -> std::optional<std::wstring> {
    wchar_t value[1024] = {};
    DWORD size = sizeof value;
    if (RegGetValueW(HKEY_CURRENT_USER, kRunKey, L"Veltrad", RRF_RT_REG_SZ, nullptr, value,
                     &size) != ERROR_SUCCESS) {
      return std::nullopt;
    }
    return std::wstring(value);
  };
  wchar_t module[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, module, MAX_PATH);
  AutostartWin32 autostart;
  autostart.set(false);
  EXPECT_FALSE(autostart.isOn());
  autostart.set(true);
  EXPECT_TRUE(autostart.isOn());
  EXPECT_EQ(runValue(), L"\"" + std::wstring(module) + L"\" --tray");
  autostart.set(false);
  EXPECT_FALSE(autostart.isOn());
  EXPECT_EQ(runValue(), std::nullopt);
  autostart.set(false);
  EXPECT_FALSE(autostart.isOn());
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

  // The next datagram; its sender's port goes to `fromPort` when asked.
  std::vector<char> receive(std::uint16_t* fromPort = nullptr) {
    std::vector<char> buffer(1024);
    sockaddr_in from{};
    int fromLength = sizeof from;
    const int length = recvfrom(socket_, buffer.data(), static_cast<int>(buffer.size()), 0,
                                reinterpret_cast<sockaddr*>(&from), &fromLength);
    buffer.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
    if (fromPort != nullptr) {
      *fromPort = ntohs(from.sin_port);
    }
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
  injector.sendKey({'W', 0x11, kKeyEventScanCode});
  injector.sendKey({'W', 0x11, kKeyEventScanCode | kKeyEventKeyUp});
  injector.sendMouse({0, 0, kMouseEventLeftDown});
  injector.sendMouse({-3, 0, kMouseEventMove});

  ASSERT_EQ(sentInputs.size(), 4u);
  EXPECT_EQ(sentCounts, (std::vector<int>{1, 1, 1, 1}));
  const DWORD keyFlags[] = {KEYEVENTF_SCANCODE, KEYEVENTF_SCANCODE | KEYEVENTF_KEYUP};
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

// Windows repeats no synthetic key: the injector answers with the user's keyboard delay and
// speed, read when asked.
TEST(InputInjectorWin32, KeyRepeatFollowsTheKeyboardSettings) {
  int oldDelay = 0;
  DWORD oldSpeed = 0;
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETKEYBOARDDELAY, 0, &oldDelay, 0));
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETKEYBOARDSPEED, 0, &oldSpeed, 0));
  struct Case {
    UINT delay;
    UINT speed;
    std::int64_t delayMs;
    std::int64_t intervalMs;
  };
  // About 250 ms to 1 s of delay, 2.5 to 30 repeats a second, in even steps.
  const Case cases[] = {{0, 0, 250, 400}, {1, 31, 500, 33}, {3, 15, 1000, 63}, {2, 20, 750, 49}};
  InputInjectorWin32 injector;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "delay " << c.delay << ", speed " << c.speed);
    ASSERT_TRUE(SystemParametersInfoW(SPI_SETKEYBOARDDELAY, c.delay, nullptr, 0));
    ASSERT_TRUE(SystemParametersInfoW(SPI_SETKEYBOARDSPEED, c.speed, nullptr, 0));
    const std::optional<KeyRepeat> repeat = injector.keyRepeat();
    ASSERT_TRUE(repeat.has_value());
    EXPECT_EQ(repeat->delayMs, c.delayMs);
    EXPECT_EQ(repeat->intervalMs, c.intervalMs);
  }
  SystemParametersInfoW(SPI_SETKEYBOARDDELAY, static_cast<UINT>(oldDelay), nullptr, 0);
  SystemParametersInfoW(SPI_SETKEYBOARDSPEED, oldSpeed, nullptr, 0);
}

// The local IPv4 address of the UDP socket bound to `port`, from the system's table of UDP
// endpoints; nothing when no socket has that port.
std::optional<std::string> localAddressOfUdpPort(std::uint16_t port) {
  ULONG size = 0;
  GetExtendedUdpTable(nullptr, &size, FALSE, AF_INET, UDP_TABLE_BASIC, 0);
  std::vector<char> buffer(size);
  if (GetExtendedUdpTable(buffer.data(), &size, FALSE, AF_INET, UDP_TABLE_BASIC, 0) != NO_ERROR) {
    return std::nullopt;
  }
  const auto* table = reinterpret_cast<const MIB_UDPTABLE*>(buffer.data());
  for (DWORD i = 0; i < table->dwNumEntries; ++i) {
    if (ntohs(static_cast<u_short>(table->table[i].dwLocalPort)) == port) {
      in_addr address{};
      address.s_addr = table->table[i].dwLocalAddr;
      char text[INET_ADDRSTRLEN] = {};
      inet_ntop(AF_INET, &address, text, sizeof text);
      return text;
    }
  }
  return std::nullopt;
}

TEST(OscSenderWin32, SendsEachMessageAsOneDatagramFromASocketBoundToLoopback) {
  LoopbackReceiver receiver;
  ASSERT_NE(receiver.port(), 0);
  // The name is resolved once, on open.
  for (const char* host : {"127.0.0.1", "localhost"}) {
    SCOPED_TRACE(host);
    OscSenderWin32 sender;
    ASSERT_TRUE(sender.open(host, receiver.port()));
    sender.sendFloat("/input/Vertical", 0.5f);
    std::uint16_t from = 0;
    const std::vector<char> received = receiver.receive(&from);
    const char expected[] = "/input/Vertical\0,f\0\0\x3f\0\0";  // and the string's NUL
    EXPECT_EQ(received, std::vector<char>(expected, expected + sizeof expected));
    EXPECT_EQ(localAddressOfUdpPort(from), "127.0.0.1");
  }
}

TEST(OscSenderWin32, SkipsAValueThatIsNoFiniteNumberAndSaysSoOnce) {
  LoopbackReceiver receiver;
  OscSenderWin32 sender;
  ASSERT_TRUE(sender.open("127.0.0.1", receiver.port()));
  testing::internal::CaptureStderr();
  sender.sendFloat("/input/Vertical", std::numeric_limits<float>::quiet_NaN());
  sender.sendFloat("/input/Horizontal", std::numeric_limits<float>::infinity());
  sender.sendFloat("/input/LookHorizontal", -1.0f);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "win32: not sending /input/Vertical to 127.0.0.1:" + std::to_string(receiver.port()) +
                ": the value is not a finite number\n");
  EXPECT_EQ(receiver.receive(), oscFloatMessage("/input/LookHorizontal", -1.0f));
}

TEST(OscSenderWin32, ReportsAFailedSendOnceAndOpensAfresh) {
  OscSenderWin32 sender;
  // No datagram can go to port 0.
  ASSERT_TRUE(sender.open("127.0.0.1", 0));
  testing::internal::CaptureStderr();
  for (int i = 0; i < 3; ++i) {
    sender.sendFloat("/input/Vertical", 0.0f);
  }
  const std::string reports = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(reports.starts_with("win32: cannot send OSC to 127.0.0.1:0: ")) << reports;
  EXPECT_EQ(std::count(reports.begin(), reports.end(), '\n'), 1) << reports;

  LoopbackReceiver receiver;
  ASSERT_TRUE(sender.open("127.0.0.1", receiver.port()));
  sender.sendFloat("/input/Vertical", 0.0f);
  EXPECT_EQ(receiver.receive().size(), 24u);
}

// What a low-level keyboard hook saw: the key, its scan code and the hook's flags.
struct HookedKey {
  DWORD virtualKey;
  DWORD scanCode;
  DWORD flags;
};
std::vector<HookedKey> hookedKeys;

LRESULT CALLBACK recordKey(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HC_ACTION) {
    const auto* key = reinterpret_cast<const KBDLLHOOKSTRUCT*>(lParam);
    hookedKeys.push_back({key->vkCode, key->scanCode, key->flags});
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Walking through the heading zones of the forward-and-side-step mode, as the main loop would.
void walkThroughEveryZone(InputInjector& injector) {
  WalkState state;
  state.thresholdL = -120.0f;
  state.thresholdFL = -45.0f;
  state.thresholdFR = 45.0f;
  state.thresholdR = 120.0f;
  state.moveFrontKeyCode = 'W';
  state.moveBackKeyCode = 'S';
  state.moveLeftKeyCode = 'A';
  state.moveRightKeyCode = 'D';
  state.appMode = kAppModeDesktop;
  state.moveMode = kMoveModeSideStep;
  KeyEmulator emulator(injector);
  emulator.prepare(state);
  // The flag model: each pass's walking flag and heading decide the keys at once.
  WalkIntent intent;
  intent.setModel(MovementModel::kFlag);
  const auto pass = [&] {
    emulator.step(state, intent.step(state, false, true, 0), MovementModel::kFlag, true, 0);
  };
  state.walking = 1;
  for (const float heading : {10.0f, -60.0f, 150.0f}) {
    state.headingAngle = heading;
    pass();
  }
  state.walking = 0;
  pass();
}

TEST(InputInjectorWin32, HooksSeeScanCodeEventsOfTheWalkingKeys) {
  hookedKeys.clear();
  HHOOK hook = SetWindowsHookExW(WH_KEYBOARD_LL, recordKey, GetModuleHandleW(nullptr), 0);
  ASSERT_NE(hook, nullptr);
  // The hook runs on this thread while it waits for messages, so the keys go out from another.
  std::thread sender([] {
    InputInjectorWin32 injector;
    walkThroughEveryZone(injector);
  });
  const std::vector<std::pair<DWORD, bool>> expected = {
      {'W', false}, {'W', true}, {'A', false},
      {'S', false}, {'A', true}, {'S', true}};  // press W; release W, press A; press S; stop: A, S
  const ULONGLONG deadline = GetTickCount64() + 20000;
  while (hookedKeys.size() < expected.size() && GetTickCount64() < deadline) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      DispatchMessageW(&message);
    }
  }
  sender.join();
  UnhookWindowsHookEx(hook);

  ASSERT_EQ(hookedKeys.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const auto [key, up] = expected[i];
    SCOPED_TRACE("event " + std::to_string(i));
    EXPECT_EQ(hookedKeys[i].virtualKey, key);
    EXPECT_EQ(hookedKeys[i].scanCode, MapVirtualKeyW(key, MAPVK_VK_TO_VSC));
    EXPECT_NE(hookedKeys[i].flags & LLKHF_INJECTED, 0u);
    EXPECT_EQ((hookedKeys[i].flags & LLKHF_UP) != 0, up);
  }
}

// Sends a key from another thread, as another program's injected input, while this thread's
// messages keep moving: they run a keyboard hook installed here, which the sending waits for.
void sendFromElsewhere(const KeyInput& input) {
  std::atomic<bool> sent = false;
  std::thread sender([&] {
    InputInjectorWin32().sendKey(input);
    sent = true;
  });
  while (!sent) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      DispatchMessageW(&message);
    }
  }
  sender.join();
}

// A held down by another program for the object's life.
class KeyPressedElsewhere {
 public:
  KeyPressedElsewhere() { sendFromElsewhere({'A', 0, 0}); }
  ~KeyPressedElsewhere() { sendFromElsewhere({'A', 0, KEYEVENTF_KEYUP}); }
  bool down() const { return GetAsyncKeyState('A') < 0; }
};

TEST(InputInjectorWin32, InjectedKeysAreNotTheUsersWhileTheHookWatches) {
  UserKeysWin32 userKeys;
  ASSERT_TRUE(userKeys.watching());
  InputInjectorWin32 injector(userKeys);
  const KeyPressedElsewhere pressed;
  ASSERT_TRUE(pressed.down());
  EXPECT_FALSE(injector.userHoldsKey('A'));
  EXPECT_FALSE(injector.userHoldsKey('D'));
}

// Without the hook only the key state is left, which cannot tell injected keys from the user's.
TEST(InputInjectorWin32, WithoutTheHookAnyKeyDownButItsOwnIsTheUsers) {
  InputInjectorWin32 injector;
  {
    const KeyPressedElsewhere pressed;
    ASSERT_TRUE(pressed.down());
    EXPECT_TRUE(injector.userHoldsKey('A'));
    EXPECT_FALSE(injector.userHoldsKey('D'));
  }
  injector.sendKey({'D', 0, 0});
  EXPECT_FALSE(injector.userHoldsKey('D'));
  injector.sendKey({'D', 0, KEYEVENTF_KEYUP});
}

TEST(SerialPortWin32, MissingPortStaysClosedAndSaysSo) {
  SerialPortWin32 port;
  EXPECT_FALSE(port.open(0));
  EXPECT_EQ(port.openFailure(), "COM0: no such port");
}

// scripts/test-windows maps a COM port of the prefix to a file that is no terminal: the driver
// refuses any line settings there.
TEST(SerialPortWin32, RefusedLineSettingsAreReportedOnce) {
  const char* portNumber = std::getenv("VELTRAD_TEST_NON_SERIAL_COM_PORT");
  if (portNumber == nullptr) {
    GTEST_SKIP() << "no COM port mapped to a file that is no terminal";
  }
  SerialPortWin32 port;
  ASSERT_TRUE(port.open(std::atoi(portNumber)));
  testing::internal::CaptureStderr();
  port.configureLine();
  const std::string reported = testing::internal::GetCapturedStderr();
  EXPECT_EQ(reported.rfind("win32: cannot set the serial line to 115200 8N1: ", 0), 0u) << reported;
  EXPECT_EQ(std::count(reported.begin(), reported.end(), '\n'), 1) << reported;
}

// scripts/test-windows maps a COM port of the prefix to a pseudo-terminal and names it here.
TEST(SerialPortWin32, LineSettingsReadBackAsSet) {
  const char* portNumber = std::getenv("VELTRAD_TEST_COM_PORT");
  if (portNumber == nullptr) {
    GTEST_SKIP() << "no COM port mapped to a pseudo-terminal";
  }
  const std::wstring name = L"\\\\.\\COM" + widenUtf8(portNumber);
  // Another rate first, so a refused record would show as the old rate.
  HANDLE handle = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              0, nullptr);
  ASSERT_NE(handle, INVALID_HANDLE_VALUE);
  DCB before{};
  before.DCBlength = sizeof before;
  ASSERT_TRUE(GetCommState(handle, &before));
  before.BaudRate = CBR_9600;
  ASSERT_TRUE(SetCommState(handle, &before));
  CloseHandle(handle);

  {
    SerialPortWin32 port;
    ASSERT_TRUE(port.open(std::atoi(portNumber)));
    port.configureLine();
  }

  handle = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                       nullptr);
  ASSERT_NE(handle, INVALID_HANDLE_VALUE);
  DCB line{};
  line.DCBlength = sizeof line;
  ASSERT_TRUE(GetCommState(handle, &line));
  CloseHandle(handle);
  EXPECT_EQ(line.BaudRate, static_cast<DWORD>(CBR_115200));
  EXPECT_EQ(line.ByteSize, 8);
  EXPECT_EQ(line.Parity, NOPARITY);
  EXPECT_EQ(line.StopBits, ONESTOPBIT);
  EXPECT_TRUE(line.fBinary);
  EXPECT_FALSE(line.fOutxCtsFlow);
  EXPECT_FALSE(line.fOutxDsrFlow);
  EXPECT_FALSE(line.fDsrSensitivity);
  EXPECT_FALSE(line.fOutX);
  EXPECT_FALSE(line.fInX);
  // DTR and RTS do not read back: a pseudo-terminal has no modem lines, and Wine then reports
  // both as on.
  EXPECT_EQ(line.XonChar, 0x11);
  EXPECT_EQ(line.XoffChar, 0x13);
}

}  // namespace
