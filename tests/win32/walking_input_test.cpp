// The real program under Wine while a simulated person walks on the platform: low-level hooks
// count the key and mouse events it sends, as a game would receive them. walking_input.py joins
// the program's COM port to this test's; without it the test is skipped.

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

TEST(WalkingInput, KeysAndTheDragGoOutAsAKeyboardAndAMouseMakeThem) {
  const char* program = std::getenv("VELTRAD_WALK_PROGRAM");
  const char* shared = std::getenv("VELTRAD_WALK_FOLDER");
  const char* programPort = std::getenv("VELTRAD_WALK_PROGRAM_PORT");
  const char* devicePort = std::getenv("VELTRAD_WALK_DEVICE_PORT");
  if (program == nullptr || shared == nullptr || programPort == nullptr || devicePort == nullptr) {
    GTEST_SKIP() << "needs the ports of walking_input.py";
  }
  const std::filesystem::path folder = std::filesystem::path(shared) / "home";
  std::filesystem::create_directories(folder);
  // Desktop mode and the forward-and-turn movement mode are the defaults.
  std::ofstream(folder / "veltrad.ini", std::ios::binary)
      << "[param]\r\ncomID=" << programPort << "\r\n";

  const KeyboardSettings keyboard(kKeyboardDelay, kKeyboardSpeed);
  const InputHooks hooks;
  ASSERT_TRUE(hooks.installed());
  HANDLE port = CreateFileW((L"\\\\.\\COM" + wide(devicePort)).c_str(), GENERIC_WRITE, 0, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(port, INVALID_HANDLE_VALUE);
  // A destination that is no destination: the program reports it at start-up.
  ProgramRun run(wide(program), L"--osc=127.0.0.1:none", folder);
  ASSERT_TRUE(run.started());
  ASSERT_TRUE(waitUntil(
      [&] { return std::filesystem::exists(std::filesystem::path(shared) / "opened"); }, 60s))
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

}  // namespace
