// The foreground watch against real programs of the system: two executables of their own take the
// front in turn, and then a window of this process.

#include "platform/win32/win32_focus_watch.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::string lowered(std::string text) {
  std::ranges::transform(text, text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// Runs the message loop (the hook is called out of context from it) until `done` or 10 s.
template <typename Done>
bool pumpUntil(Done done) {
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (Clock::now() > deadline) {
      return false;
    }
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      DispatchMessageW(&message);
    }
  }
  return true;
}

// A program of the system with a window of its own, ended with the test.
class SystemProgram {
 public:
  explicit SystemProgram(std::wstring commandLine) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    started_ = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                              nullptr, &startup, &process_) != FALSE;
    if (started_) {
      WaitForInputIdle(process_.hProcess, 10000);
    }
  }
  ~SystemProgram() {
    if (started_) {
      TerminateProcess(process_.hProcess, 0);
      WaitForSingleObject(process_.hProcess, 10000);
      CloseHandle(process_.hThread);
      CloseHandle(process_.hProcess);
    }
  }
  SystemProgram(const SystemProgram&) = delete;
  SystemProgram& operator=(const SystemProgram&) = delete;

  // Its visible top-level window, once it has one; null if it never does.
  HWND window() const {
    struct Search {
      DWORD pid;
      HWND found;
    } search{process_.dwProcessId, nullptr};
    pumpUntil([&] {
      EnumWindows(
          [](HWND window, LPARAM context) -> BOOL {
            auto& s = *reinterpret_cast<Search*>(context);
            DWORD pid = 0;
            GetWindowThreadProcessId(window, &pid);
            if (pid == s.pid && IsWindowVisible(window) && GetWindow(window, GW_OWNER) == nullptr) {
              s.found = window;
              return FALSE;
            }
            return TRUE;
          },
          reinterpret_cast<LPARAM>(&search));
      return search.found != nullptr;
    });
    return search.found;
  }

 private:
  PROCESS_INFORMATION process_{};
  bool started_ = false;
};

TEST(FocusWatchWin32, NamesTheExecutableOfEachWindowThatComesToTheFrontAndKnowsItsOwn) {
  FocusWatchWin32 watch;
  std::vector<FocusedWindow> seen;
  watch.listen([&](const FocusedWindow& window) { seen.push_back(window); });
  const auto cameToFront = [&](HWND window, const std::string& exe) {
    SetForegroundWindow(window);
    return pumpUntil([&] {
      return std::ranges::any_of(
          seen, [&](const FocusedWindow& w) { return lowered(w.exe) == exe && !w.ours; });
    });
  };

  SystemProgram notepad(L"notepad.exe");
  SystemProgram regedit(L"regedit.exe");
  const HWND notepadWindow = notepad.window();
  const HWND regeditWindow = regedit.window();
  ASSERT_NE(notepadWindow, nullptr);
  ASSERT_NE(regeditWindow, nullptr);
  EXPECT_TRUE(cameToFront(notepadWindow, "notepad.exe"));
  seen.clear();
  EXPECT_TRUE(cameToFront(regeditWindow, "regedit.exe"));
  ASSERT_FALSE(seen.empty());
  EXPECT_FALSE(seen.back().windowClass.empty());

  // A window of this process is marked as ours.
  const HWND own = CreateWindowExW(0, L"STATIC", L"own", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                   200, 100, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(own, nullptr);
  seen.clear();
  SetForegroundWindow(own);
  EXPECT_TRUE(pumpUntil([&] { return !seen.empty() && seen.back().ours; }));
  DestroyWindow(own);
}

}  // namespace
