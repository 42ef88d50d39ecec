/*
 * Tests how SessionEventsWin32 turns messages sent to a real top-level window into calls on a
 * listener. Each test gets a freshly registered window whose procedure counts the close messages
 * that reach it, and the listener is attached before anything is sent. The tests send or post
 * system messages straight to that window with the Win32 API and then compare the listener's
 * record. They cover the end of a session, the two ways a close can arrive, a second start refused
 * by the instance guard, and a taskbar restart.
 */
#include "platform/win32/win32_session_events.h"

#include <gtest/gtest.h>
#include <windows.h>
// The shell header needs the types of windows.h first.
#include <shellapi.h>

#include <string>
#include <vector>

#include "platform/win32/win32_handle.h"
#include "platform/window_messages.h"

namespace {

// What the program would do, as a list of the requests heard.
class RecordingListener final : public SessionListener {
 public:
  void endRequested() override { heard.push_back("end"); }
  void sessionEnding() override { heard.push_back("session ending"); }
  void displayLost() override { heard.push_back("display lost"); }
  void showRequested() override { heard.push_back("show"); }

  std::vector<std::string> heard;
};

struct Closes {
  int count = 0;
};

// A top-level window whose procedure counts the close requests that reach it.
LResult countingProcedure(WindowSystem& system, WindowHandle window, std::uint32_t message,
                          WParam wParam, LParam lParam) {
  if (message == kMessageCreate) {
    // The parameter is the `&closes` passed to createWindow, and storing it lets the close branch
    // below find the counter.
    system.setUserData(window, reinterpret_cast<const CreationRecord*>(lParam)->parameter);
    return 0;
  }
  if (message == kMessageClose) {
    ++static_cast<Closes*>(system.userData(window))->count;
    return 0;
  }
  return system.defaultProcedure(window, message, wParam, lParam);
}

std::string uniqueName(const char* what) {
  // The process id keeps test processes that run at once apart, while the fixture's guard and a
  // test's second guard still share one name.
  return std::string("Veltrad-test-") + what + "-" + std::to_string(GetCurrentProcessId());
}

class SessionEventsWin32Test : public ::testing::Test {
 protected:
  void SetUp() override {
    // A class stays registered for the process: each test registers its own.
    const std::string className =
        std::string("session-") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    windows.registerClass({className, countingProcedure, 0, kCursorArrow, 0});
    // `&closes` travels as the creation parameter and reaches kMessageCreate in countingProcedure.
    window = windows.createWindow(className, "Veltrad", kStyleCaption | kStyleSystemMenu, {10, 10},
                                  {200, 100}, kNoWindow, &closes);
    ASSERT_NE(window, kNoWindow);
    session.listen(&listener);
  }
  void TearDown() override { windows.destroyWindow(window); }

  // Handles every message that waits now.
  void pump() {
    WindowMessage message;
    // Peeking first means getMessage never blocks on an empty queue, and a false from getMessage
    // (a quit) ends the loop.
    while (windows.peekMessage(message) && windows.getMessage(message)) {
      windows.dispatchMessage(message);
    }
  }

  WindowSystemWin32 windows;
  TrayIconWin32 tray;
  InstanceGuardWin32 guard{uniqueName("session")};
  // Declared after `windows`, `tray` and `guard`, because it takes them by reference and so needs
  // them built first.
  SessionEventsWin32 session{windows, tray, guard};
  RecordingListener listener;
  Closes closes;
  WindowHandle window = kNoWindow;
};

TEST_F(SessionEventsWin32Test, AgreesToTheSessionEndingAndSavesBeforeItEnds) {
  // Agreeing to the query alone must not reach the listener; only a confirmed end should.
  EXPECT_EQ(SendMessageW(toHwnd(window), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), TRUE);
  EXPECT_TRUE(listener.heard.empty());
  // An end that another program cancelled changes nothing.
  SendMessageW(toHwnd(window), WM_ENDSESSION, FALSE, ENDSESSION_LOGOFF);
  EXPECT_TRUE(listener.heard.empty());
  SendMessageW(toHwnd(window), WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
  EXPECT_EQ(listener.heard, std::vector<std::string>{"session ending"});
}

TEST_F(SessionEventsWin32Test, TheFramesCloseHidesButACloseFromElsewhereEnds) {
  SendMessageW(toHwnd(window), WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_EQ(closes.count, 1) << "the close box reaches the window";
  EXPECT_TRUE(listener.heard.empty());

  // A posted close is handled only through pump's dispatch. The test expects it to stop before the
  // window procedure, so the count stays at 1.
  PostMessageW(toHwnd(window), WM_CLOSE, 0, 0);
  pump();
  EXPECT_EQ(closes.count, 1);
  EXPECT_EQ(listener.heard, std::vector<std::string>{"end"});
}

TEST_F(SessionEventsWin32Test, ARefusedStartAsksTheHolderForItsWindow) {
  ASSERT_TRUE(guard.acquire());
  InstanceGuardWin32 second(uniqueName("session"));
  EXPECT_FALSE(second.acquire());
  const DWORD deadline = GetTickCount() + 10000;
  // The show request reaches this window through its queue, so the loop pumps every 10 ms until it
  // is heard or 10 seconds pass.
  while (listener.heard.empty() && GetTickCount() < deadline) {
    pump();
    Sleep(10);
  }
  EXPECT_EQ(listener.heard, std::vector<std::string>{"show"});
}

TEST_F(SessionEventsWin32Test, TheTrayIconComesBackWithTheTaskbar) {
  tray.add(window, 0, 0, "KorvaneVeltrad");
  if (!tray.isShown()) {
    GTEST_SKIP() << "no notification area on this desktop";
  }
  NOTIFYICONDATAW record{};
  record.cbSize = sizeof record;
  record.hWnd = toHwnd(window);
  record.uID = 0;
  // What a restarted taskbar knows of the icon: nothing.
  Shell_NotifyIconW(NIM_DELETE, &record);
  record.uFlags = NIF_TIP;
  EXPECT_FALSE(Shell_NotifyIconW(NIM_MODIFY, &record));

  // RegisterWindowMessageW gives the same id for the same string in every process, so sending it
  // imitates a restarted taskbar.
  SendMessageW(toHwnd(window), RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
  EXPECT_TRUE(Shell_NotifyIconW(NIM_MODIFY, &record)) << "the icon was added again";
  tray.remove(window, 0);
  EXPECT_FALSE(tray.isShown());
}

}  // namespace
