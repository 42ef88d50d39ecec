// The real program under Wine while a simulated person walks on the platform: low-level hooks
// count the key and mouse events it sends, as a game would receive them, and the key state shows
// what is left down when the program is ended from outside. walking_input.py joins the program's
// COM port to this test's, and signals the program's Wine process on request; without it the
// tests are skipped.

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "frame_text.h"
#include "gait_model.h"
#include "wait_until.h"

namespace {

using namespace std::chrono_literals;

// The user's keyboard settings for the run: delay 0 (about 250 ms) and speed 15 (about 15.8
// repeats a second, one every 63 ms).
constexpr UINT kKeyboardDelay = 0;
constexpr UINT kKeyboardSpeed = 15;
constexpr std::int64_t kRepeatDelayMs = 250;
constexpr std::int64_t kRepeatIntervalMs = 63;

constexpr DWORD kKeyW = 'W';
constexpr double kFramePeriodSeconds = 0.04;
constexpr std::int64_t kForwardMs = 5000;
constexpr std::int64_t kBackwardMs = 3000;

std::int64_t nowMs() {
  return static_cast<std::int64_t>(GetTickCount64());
}

enum class Kind { kKeyDown, kKeyUp, kButtonDown, kButtonUp, kMove, kOtherMouse };

struct InputEvent {
  Kind kind;
  DWORD key;  // virtual-key code of key events
  std::int64_t atMs;
};

std::mutex eventsMutex;
std::vector<InputEvent> hookedEvents;

void record(Kind kind, DWORD key) {
  const std::lock_guard lock(eventsMutex);
  hookedEvents.push_back({kind, key, nowMs()});
}

// Injected events are counted and then swallowed, so that nothing on the test's desktop is typed
// into or clicked.
LRESULT CALLBACK keyboardHook(int code, WPARAM message, LPARAM data) {
  const auto* key = reinterpret_cast<const KBDLLHOOKSTRUCT*>(data);
  if (code != HC_ACTION || (key->flags & LLKHF_INJECTED) == 0) {
    return CallNextHookEx(nullptr, code, message, data);
  }
  const bool up = message == WM_KEYUP || message == WM_SYSKEYUP;
  record(up ? Kind::kKeyUp : Kind::kKeyDown, key->vkCode);
  return 1;
}

LRESULT CALLBACK mouseHook(int code, WPARAM message, LPARAM data) {
  const auto* mouse = reinterpret_cast<const MSLLHOOKSTRUCT*>(data);
  if (code != HC_ACTION || (mouse->flags & LLMHF_INJECTED) == 0) {
    return CallNextHookEx(nullptr, code, message, data);
  }
  record(message == WM_LBUTTONDOWN ? Kind::kButtonDown
         : message == WM_LBUTTONUP ? Kind::kButtonUp
         : message == WM_MOUSEMOVE ? Kind::kMove
                                   : Kind::kOtherMouse,
         0);
  return 1;
}

// The hooks live on a thread of their own that does nothing but take their calls.
class InputHooks {
 public:
  InputHooks() {
    thread_ = std::thread([this] {
      const HMODULE module = GetModuleHandleW(nullptr);
      const HHOOK keyboard = SetWindowsHookExW(WH_KEYBOARD_LL, keyboardHook, module, 0);
      const HHOOK mouse = SetWindowsHookExW(WH_MOUSE_LL, mouseHook, module, 0);
      MSG message;
      PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);  // the queue the quit message needs
      threadId_ = GetCurrentThreadId();
      installed_ = keyboard != nullptr && mouse != nullptr;
      ready_ = true;
      while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        DispatchMessageW(&message);
      }
      UnhookWindowsHookEx(keyboard);
      UnhookWindowsHookEx(mouse);
    });
    waitUntil([this] { return ready_.load(); });
  }
  ~InputHooks() {
    PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
    thread_.join();
  }
  bool installed() const { return installed_; }

 private:
  std::thread thread_;
  std::atomic<DWORD> threadId_ = 0;
  std::atomic<bool> installed_ = false;
  std::atomic<bool> ready_ = false;
};

// The user's keyboard delay and speed for the run, put back afterwards.
class KeyboardSettings {
 public:
  KeyboardSettings(UINT delay, UINT speed) {
    SystemParametersInfoW(SPI_GETKEYBOARDDELAY, 0, &oldDelay_, 0);
    SystemParametersInfoW(SPI_GETKEYBOARDSPEED, 0, &oldSpeed_, 0);
    set(delay, speed);
  }
  ~KeyboardSettings() { set(oldDelay_, oldSpeed_); }

 private:
  static void set(UINT delay, UINT speed) {
    SystemParametersInfoW(SPI_SETKEYBOARDDELAY, delay, nullptr, SPIF_UPDATEINIFILE);
    SystemParametersInfoW(SPI_SETKEYBOARDSPEED, speed, nullptr, SPIF_UPDATEINIFILE);
  }
  int oldDelay_ = 1;
  DWORD oldSpeed_ = 31;
};

// The program started in `folder`, its standard output and error on one pipe.
class ProgramRun {
 public:
  ProgramRun(const std::wstring& program, const std::wstring& arguments,
             const std::filesystem::path& folder) {
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    HANDLE writeEnd = nullptr;
    CreatePipe(&readEnd_, &writeEnd, &inheritable, 0);
    SetHandleInformation(readEnd_, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
    std::wstring commandLine = L"\"" + program + L"\" " + arguments;
    started_ = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                              folder.wstring().c_str(), &startup, &process_) != 0;
    CloseHandle(writeEnd);
  }
  ~ProgramRun() {
    if (started_) {
      TerminateProcess(process_.hProcess, 0);
      WaitForSingleObject(process_.hProcess, 10000);
      CloseHandle(process_.hThread);
      CloseHandle(process_.hProcess);
    }
    CloseHandle(readEnd_);
  }
  bool started() const { return started_; }
  bool running() const { return WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT; }
  DWORD id() const { return process_.dwProcessId; }
  // Waits up to `timeoutMs` for the program to end; true when it has.
  bool waitForEnd(DWORD timeoutMs) const {
    return WaitForSingleObject(process_.hProcess, timeoutMs) == WAIT_OBJECT_0;
  }
  // The whole lines that have arrived so far; never waits.
  std::vector<std::string> lines() {
    DWORD available = 0;
    while (PeekNamedPipe(readEnd_, nullptr, 0, nullptr, &available, nullptr) && available > 0) {
      std::string chunk(available, '\0');
      DWORD count = 0;
      if (!ReadFile(readEnd_, chunk.data(), available, &count, nullptr)) {
        break;
      }
      text_.append(chunk, 0, count);
    }
    std::vector<std::string> lines;
    for (std::size_t start = 0, end; (end = text_.find('\n', start)) != std::string::npos;
         start = end + 1) {
      lines.push_back(text_.substr(start, end - start));
    }
    return lines;
  }

 private:
  bool started_ = false;
  PROCESS_INFORMATION process_{};
  HANDLE readEnd_ = nullptr;
  std::string text_;
};

// A simulated person on the platform, whose frames go out in real time at 25 Hz.
class SimulatedPlatform {
 public:
  explicit SimulatedPlatform(HANDLE port) : port_(port), nextFrameMs_(nowMs()) {}

  // Frames of `gait` until `done` holds or `limitMs` passed; true when `done` held.
  template <class Done>
  bool walk(Gait gait, std::int64_t limitMs, Done done) {
    const std::int64_t end = nowMs() + limitMs;
    while (!done()) {
      if (nowMs() >= end) {
        return false;
      }
      sendFrame(gait);
    }
    return true;
  }
  void walkFor(Gait gait, std::int64_t durationMs) {
    walk(gait, durationMs, [] { return false; });
  }

 private:
  void sendFrame(Gait gait) {
    const std::int64_t wait = nextFrameMs_ - nowMs();
    if (wait > 0) {
      Sleep(static_cast<DWORD>(wait));
    }
    nextFrameMs_ += static_cast<std::int64_t>(kFramePeriodSeconds * 1000);
    std::string frame;
    appendFrame(model_.advance(gait, kFramePeriodSeconds), counter_++ % 65536, frame);
    DWORD written = 0;
    WriteFile(port_, frame.data(), static_cast<DWORD>(frame.size()), &written, nullptr);
  }

  HANDLE port_;
  GaitModel model_{1, 1.8};
  std::int64_t counter_ = 0;
  std::int64_t nextFrameMs_;
};

std::vector<InputEvent> eventsSoFar() {
  const std::lock_guard lock(eventsMutex);
  return hookedEvents;
}

bool seen(Kind kind) {
  const auto events = eventsSoFar();
  return std::any_of(events.begin(), events.end(),
                     [kind](const InputEvent& event) { return event.kind == kind; });
}

// The first event of `kind`, which has been seen.
InputEvent firstOf(Kind kind) {
  const auto events = eventsSoFar();
  return *std::find_if(events.begin(), events.end(),
                       [kind](const InputEvent& event) { return event.kind == kind; });
}

std::wstring wide(const char* text) {
  return std::filesystem::path(text).wstring();
}

// The events of one kind (and key, for keys) from `from` up to `to` (excluded).
std::int64_t countBetween(const std::vector<InputEvent>& events, Kind kind, std::int64_t from,
                          std::int64_t to, DWORD key = 0) {
  return std::count_if(events.begin(), events.end(), [&](const InputEvent& event) {
    return event.kind == kind && event.key == key && event.atMs >= from && event.atMs < to;
  });
}

// What walking_input.py hands the tests: the program, a folder shared with the script, and the
// two COM ports it joins.
struct WalkHarness {
  std::wstring program;
  std::filesystem::path shared;
  std::string programPort;
  std::wstring devicePort;

  // A folder for one run of the program, whose settings read the program's port. Desktop mode
  // and the forward-and-turn movement mode are the defaults.
  std::filesystem::path home(const std::string& name) const {
    const std::filesystem::path folder = shared / name;
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "veltrad.ini", std::ios::binary)
        << "[param]\r\ncomID=" << programPort << "\r\n";
    return folder;
  }
  HANDLE openDevicePort() const {
    return CreateFileW((L"\\\\.\\COM" + devicePort).c_str(), GENERIC_WRITE, 0, nullptr,
                       OPEN_EXISTING, 0, nullptr);
  }
  // True once the program has opened its port; the script takes the mark away when it closes.
  bool programListens() const { return std::filesystem::exists(shared / "opened"); }
  // Has the script send `signal` ("KILL", "STOP", "CONT") to the program's Wine process, and
  // waits until it has.
  bool signalProgram(const char* signal) const {
    std::ofstream(shared / "signal.new", std::ios::binary) << signal;
    std::filesystem::rename(shared / "signal.new", shared / "signal");
    return waitUntil([&] { return !std::filesystem::exists(shared / "signal"); }, 10s, 1ms);
  }
};

std::optional<WalkHarness> walkHarness() {
  const char* program = std::getenv("VELTRAD_WALK_PROGRAM");
  const char* shared = std::getenv("VELTRAD_WALK_FOLDER");
  const char* programPort = std::getenv("VELTRAD_WALK_PROGRAM_PORT");
  const char* devicePort = std::getenv("VELTRAD_WALK_DEVICE_PORT");
  if (program == nullptr || shared == nullptr || programPort == nullptr || devicePort == nullptr) {
    return std::nullopt;
  }
  return WalkHarness{wide(program), shared, programPort, wide(devicePort)};
}

TEST(WalkingInput, KeysAndTheDragGoOutAsAKeyboardAndAMouseMakeThem) {
  const std::optional<WalkHarness> harness = walkHarness();
  if (!harness) {
    GTEST_SKIP() << "needs the ports of walking_input.py";
  }
  const std::filesystem::path folder = harness->home("home");

  const KeyboardSettings keyboard(kKeyboardDelay, kKeyboardSpeed);
  const InputHooks hooks;
  ASSERT_TRUE(hooks.installed());
  HANDLE port = harness->openDevicePort();
  ASSERT_NE(port, INVALID_HANDLE_VALUE);
  // A destination that is no destination: the program reports it at start-up.
  ProgramRun run(harness->program, L"--osc=127.0.0.1:none", folder);
  ASSERT_TRUE(run.started());
  ASSERT_TRUE(waitUntil([&] { return harness->programListens(); }, 60s))
      << "the program never opened its port; it said: " << testing::PrintToString(run.lines());

  // Nobody on the platform while the program zeroes the cells, half a second after it opened the
  // port; then the walk.
  SimulatedPlatform platform(port);
  platform.walkFor(Gait::kEmpty, 2000);
  ASSERT_TRUE(platform.walk(Gait::kWalk, 20000, [] { return seen(Kind::kKeyDown); }))
      << "walking forward pressed no key";
  const std::int64_t forwardStart = firstOf(Kind::kKeyDown).atMs;
  platform.walkFor(Gait::kWalk, kForwardMs);
  const std::int64_t forwardEnd = nowMs();
  ASSERT_TRUE(platform.walk(Gait::kBack, 20000, [] { return seen(Kind::kButtonDown); }))
      << "walking backward pressed no mouse button";
  platform.walkFor(Gait::kBack, kBackwardMs);
  const std::int64_t backwardEnd = nowMs();
  // Stepping off ends the walking: everything held comes up.
  platform.walkFor(Gait::kEmpty, 3000);

  // The start-up report reached the pipe while the program still ran.
  const std::vector<std::string> lines = run.lines();
  EXPECT_TRUE(run.running());
  ASSERT_FALSE(lines.empty()) << "no report line arrived before the program ended";
  EXPECT_NE(lines.front().find("OSC"), std::string::npos) << lines.front();
  CloseHandle(port);

  const std::vector<InputEvent> events = eventsSoFar();
  const std::int64_t backwardStart = firstOf(Kind::kButtonDown).atMs;
  const auto perSecond = [&](Kind kind, std::int64_t from, std::int64_t to, DWORD key = 0) {
    return countBetween(events, kind, from, to, key) * 1000.0 / (to - from);
  };
  std::printf(
      "walking forward %.1f s: W down %.1f/s, W up %.1f/s, A up %.1f/s, D up %.1f/s; "
      "walking backward %.1f s: button down %.1f/s, button up %.1f/s, move %.1f/s\n",
      (forwardEnd - forwardStart) / 1000.0,
      perSecond(Kind::kKeyDown, forwardStart, forwardEnd, kKeyW),
      perSecond(Kind::kKeyUp, forwardStart, forwardEnd, kKeyW),
      perSecond(Kind::kKeyUp, forwardStart, forwardEnd, 'A'),
      perSecond(Kind::kKeyUp, forwardStart, forwardEnd, 'D'),
      (backwardEnd - backwardStart) / 1000.0,
      perSecond(Kind::kButtonDown, backwardStart, backwardEnd),
      perSecond(Kind::kButtonUp, backwardStart, backwardEnd),
      perSecond(Kind::kMove, backwardStart, backwardEnd));

  // The walking flag drops between steps, and with it the keys: W is held for spells of walking.
  // In each spell it went down once and then repeated at the keyboard's delay and rate. Once the
  // person walks steadily (a second after the first key), no other key is touched.
  const std::int64_t steadyFrom = forwardStart + 1000;
  constexpr std::int64_t kNoSpell = -1;
  std::int64_t spellStart = kNoSpell;
  std::int64_t repeats = 0;
  std::int64_t repeatsDue = 0;
  int spells = 0;
  const auto endSpell = [&](std::int64_t at) {
    if (spellStart == kNoSpell) {
      return;
    }
    repeatsDue += at - spellStart >= kRepeatDelayMs
                      ? (at - spellStart - kRepeatDelayMs) / kRepeatIntervalMs + 1
                      : 0;
    ++spells;
    spellStart = kNoSpell;
  };
  for (const InputEvent& event : events) {
    if (event.atMs >= forwardEnd || (event.kind != Kind::kKeyDown && event.kind != Kind::kKeyUp)) {
      continue;
    }
    if (event.key != kKeyW) {
      EXPECT_LT(event.atMs, steadyFrom) << "key " << event.key << " while walking straight";
      continue;
    }
    if (event.kind == Kind::kKeyUp) {
      endSpell(event.atMs);
    } else if (spellStart == kNoSpell) {
      spellStart = event.atMs;
    } else {
      EXPECT_GE(event.atMs - spellStart, kRepeatDelayMs - 30) << "a repeat before the delay";
      ++repeats;
    }
  }
  endSpell(forwardEnd);
  EXPECT_GT(repeatsDue, 0);
  EXPECT_GE(repeats, repeatsDue * 8 / 10);
  EXPECT_LE(repeats, repeatsDue + spells);

  // A key goes up only while it is down; the button goes down once for each drag and up once,
  // and the turn moves only while it is held.
  std::set<DWORD> held;
  bool buttonHeld = false;
  for (const InputEvent& event : events) {
    switch (event.kind) {
      case Kind::kKeyDown:
        held.insert(event.key);
        EXPECT_FALSE(buttonHeld) << "key " << event.key << " pressed during the drag";
        break;
      case Kind::kKeyUp:
        EXPECT_EQ(held.erase(event.key), 1u) << "key " << event.key << " released while up";
        break;
      case Kind::kButtonDown:
        EXPECT_FALSE(buttonHeld) << "a second button-down in one drag";
        buttonHeld = true;
        break;
      case Kind::kButtonUp:
        EXPECT_TRUE(buttonHeld) << "a button-up without a drag";
        buttonHeld = false;
        break;
      case Kind::kMove:
        EXPECT_TRUE(buttonHeld) << "a move without the button";
        break;
      case Kind::kOtherMouse:
        ADD_FAILURE() << "a mouse event that is no left button and no move";
        break;
    }
  }
  EXPECT_GT(countBetween(events, Kind::kMove, backwardStart, backwardEnd), 0);
  EXPECT_TRUE(held.empty()) << "keys still down after walking stopped";
  EXPECT_FALSE(buttonHeld) << "the button still down after walking stopped";
}

bool keyDown(int virtualKey) {
  // The top bit, the sign, is set while the key is down.
  return GetAsyncKeyState(virtualKey) < 0;
}

// Runs `command` (a system tool) to its end.
bool runCommand(std::wstring command) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    return false;
  }
  WaitForSingleObject(process.hProcess, 30000);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

// The program walking on the simulated platform, started fresh in a folder of its own; each
// walks until W is down.
class ProgramHoldingW {
 public:
  ProgramHoldingW(const WalkHarness& harness, const std::string& name)
      : harness_(harness),
        port_(harness.openDevicePort()),
        run_(harness.program, L"", harness.home(name)),
        platform_(port_) {}
  ~ProgramHoldingW() { CloseHandle(port_); }

  // Starts walking and returns once W is down, well into the walk.
  void walkUntilWIsDown() {
    ASSERT_NE(port_, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(run_.started());
    ASSERT_TRUE(waitUntil([&] { return harness_.programListens(); }, 60s))
        << "the program never opened its port; it said: " << testing::PrintToString(run_.lines());
    // Nobody on the platform while the program zeroes the cells.
    platform_.walkFor(Gait::kEmpty, 2000);
    ASSERT_TRUE(platform_.walk(Gait::kWalk, 20000, [] { return keyDown(kKeyW); }))
        << "walking forward never held W";
    platform_.walkFor(Gait::kWalk, 1000);
    ASSERT_TRUE(walkUntilWIsDownAgain(20000)) << "W was not held again while walking";
  }
  bool walkUntilWIsDownAgain(std::int64_t limitMs) {
    return platform_.walk(Gait::kWalk, limitMs, [] { return keyDown(kKeyW); });
  }
  ProgramRun& run() { return run_; }

 private:
  const WalkHarness& harness_;
  HANDLE port_;
  ProgramRun run_;
  SimulatedPlatform platform_;
};

// How the program is ended from outside while it holds W.
struct Ending {
  const char* name;
  // Ends the program's process; true when the request went out.
  bool (*end)(const WalkHarness& harness, ProgramRun& run);
};

class EndedWhileWalking : public testing::TestWithParam<Ending> {};

// Its guardian, a process of its own, lets go: a game sees W come up at once, not at the user's
// next press of W.
TEST_P(EndedWhileWalking, LeavesNoKeyDown) {
  const std::optional<WalkHarness> harness = walkHarness();
  if (!harness) {
    GTEST_SKIP() << "needs the ports of walking_input.py";
  }
  ProgramHoldingW program(*harness, GetParam().name);
  ASSERT_NO_FATAL_FAILURE(program.walkUntilWIsDown());

  const std::int64_t requestedMs = nowMs();
  ASSERT_TRUE(GetParam().end(*harness, program.run()));
  ASSERT_TRUE(program.run().waitForEnd(10000)) << "the program did not end";
  const std::int64_t endedMs = nowMs();
  EXPECT_TRUE(waitUntil([] { return !keyDown(kKeyW); }, 5s, 1ms))
      << "W still down 5 s later; the program and its guardian said: "
      << testing::PrintToString(program.run().lines());
  const std::int64_t upMs = nowMs();
  std::printf("%s: the program ended %lld ms after the request, W up %lld ms after its end\n",
              GetParam().name, static_cast<long long>(endedMs - requestedMs),
              static_cast<long long>(upMs - endedMs));
  EXPECT_LE(upMs - endedMs, 100);
}

INSTANTIATE_TEST_SUITE_P(
    Guardian, EndedWhileWalking,
    testing::Values(Ending{"taskkill",
                           [](const WalkHarness&, ProgramRun& run) {
                             return runCommand(L"taskkill /F /PID " + std::to_wstring(run.id()));
                           }},
                    Ending{"sigkill", [](const WalkHarness& harness,
                                         ProgramRun&) { return harness.signalProgram("KILL"); }}),
    [](const testing::TestParamInfo<Ending>& info) { return std::string(info.param.name); });

}  // namespace
