#include "platform/win32/win32_window.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/win32_handle.h"
#include "platform/window_messages.h"

namespace {

// What a test window saw and what it paints. The procedure binds it from the creation message,
// as the toolkit binds its objects.
struct Probe {
  std::vector<WindowMessage> messages;
  WindowHandle boundDuringCreation = kNoWindow;
  int paints = 0;
  Color fill = 0;
  bool filled = true;        // fill the client area with `fill`
  bool roundedBody = false;  // paint a rounded rectangle over the whole client area
  std::string text;          // drawn at kTextOrigin when not empty
  int textWidth = 0;         // as measured during the last paint
};

constexpr Point kTextOrigin{100, 60};
constexpr Color kTextBackground = 0xFF0000;  // blue
constexpr TextFont kPanelFont{"ＭＳ Ｐゴシック", 16};

LResult probeProcedure(WindowSystem& system, WindowHandle window, std::uint32_t message,
                       WParam wParam, LParam lParam) {
  auto* probe = static_cast<Probe*>(system.userData(window));
  if (probe == nullptr) {
    if (message != kMessageCreate) {
      return system.defaultProcedure(window, message, wParam, lParam);
    }
    probe = static_cast<Probe*>(reinterpret_cast<const CreationRecord*>(lParam)->parameter);
    system.setUserData(window, probe);
    probe->boundDuringCreation = window;
  }
  probe->messages.push_back({window, message, wParam, lParam});
  if (message == kMessagePaint) {
    Canvas& canvas = system.beginPaint(window);
    ++probe->paints;
    const Rect client = system.clientRect(window);
    if (probe->roundedBody) {
      canvas.roundRect(client, {9, 9}, probe->fill, 0x000000);
    } else if (probe->filled) {
      canvas.fillRect(client, probe->fill);
    }
    if (!probe->text.empty()) {
      canvas.drawText(kTextOrigin, kPanelFont, probe->text, 0xFFFFFF, kTextBackground);
      probe->textWidth = canvas.textWidth(kPanelFont, probe->text);
    }
    system.endPaint(window);
    return 0;
  }
  return system.defaultProcedure(window, message, wParam, lParam);
}

Color pixelAt(WindowHandle window, Point client) {
  HDC context = GetDC(toHwnd(window));
  const COLORREF color = GetPixel(context, client.x, client.y);
  ReleaseDC(toHwnd(window), context);
  return color;
}

class WindowSystemWin32Test : public testing::Test {
 protected:
  void TearDown() override {
    for (WindowHandle window : created_) {
      system_.destroyWindow(window);
    }
    drainMessages();
  }

  // Each test registers its own classes: a registration lasts as long as the process.
  std::string className(const char* suffix) {
    return std::string("veltrad-test-") +
           testing::UnitTest::GetInstance()->current_test_info()->name() + suffix;
  }

  WindowHandle createTopLevel(Probe& probe) {
    const std::string name = className("-top");
    system_.registerClass({name, probeProcedure, 0, kCursorArrow, 0x191919});
    const WindowHandle window =
        system_.createWindow(name, "Veltrad test", kStyleCaption | kStyleSystemMenu, {40, 40},
                             {240, 160}, kNoWindow, &probe);
    created_.push_back(window);
    return window;
  }

  WindowHandle createChild(Probe& probe, WindowHandle parent, Point position, Size size) {
    const std::string name = className("-child");
    system_.registerClass({name, probeProcedure, 0, kCursorArrow, 0x191919});
    return system_.createWindow(name, name, kStyleChild | kStyleVisible | kStyleClipSiblings,
                                position, size, parent, &probe);
  }

  // Handles whatever the system queued (activation, first paints) so a test starts quiet.
  void drainMessages() {
    WindowMessage message;
    while (system_.peekMessage(message)) {
      if (!system_.getMessage(message)) {
        break;
      }
      system_.dispatchMessage(message);
    }
  }

  WindowSystemWin32 system_;
  std::vector<WindowHandle> created_;
};

TEST_F(WindowSystemWin32Test, CreationMessageCarriesTheCreationParameter) {
  Probe probe;
  const WindowHandle window = createTopLevel(probe);
  ASSERT_NE(window, kNoWindow);
  EXPECT_EQ(probe.boundDuringCreation, window);
  EXPECT_EQ(system_.userData(window), &probe);
  ASSERT_FALSE(probe.messages.empty());
  EXPECT_EQ(probe.messages.front().id, kMessageCreate);
  // The title passed through the system's own creation steps.
  wchar_t title[64] = {};
  GetWindowTextW(toHwnd(window), title, 64);
  EXPECT_EQ(std::wstring(title), L"Veltrad test");
}

TEST_F(WindowSystemWin32Test, ClassNameIsRegisteredOnceAndUnknownClassesMakeNoWindow) {
  const std::string name = className("");
  EXPECT_TRUE(system_.registerClass({name, probeProcedure, 0, kCursorArrow, 0}));
  EXPECT_FALSE(system_.registerClass({name, probeProcedure, 0, kCursorArrow, 0}));
  Probe probe;
  EXPECT_EQ(system_.createWindow(className("-never-registered"), "", 0, {0, 0}, {10, 10}, kNoWindow,
                                 &probe),
            kNoWindow);
}

TEST_F(WindowSystemWin32Test, PostedMessageIsPeekedWithoutTakingThenTakenAndDispatched) {
  Probe probe;
  const WindowHandle window = createTopLevel(probe);
  drainMessages();
  probe.messages.clear();

  system_.postMessage(window, kMessageUser + 5, 7, -9);
  WindowMessage peeked;
  ASSERT_TRUE(system_.peekMessage(peeked));
  ASSERT_TRUE(system_.peekMessage(peeked));  // still queued
  EXPECT_EQ(peeked.window, window);
  EXPECT_EQ(peeked.id, kMessageUser + 5);

  WindowMessage taken;
  ASSERT_TRUE(system_.getMessage(taken));
  EXPECT_EQ(taken.id, kMessageUser + 5);
  EXPECT_EQ(taken.wParam, 7u);
  EXPECT_EQ(taken.lParam, -9);
  EXPECT_TRUE(probe.messages.empty());
  system_.dispatchMessage(taken);
  ASSERT_EQ(probe.messages.size(), 1u);
  EXPECT_EQ(probe.messages[0].id, kMessageUser + 5);
  EXPECT_EQ(probe.messages[0].lParam, -9);

  system_.postQuit(3);
  EXPECT_TRUE(system_.waitMessageFor(10000));  // at once: the quit message waits
  WindowMessage quit;
  EXPECT_FALSE(system_.getMessage(quit));
  EXPECT_EQ(quit.wParam, 3u);
}

// The serial reader's way: a raise from another thread ends the wait, and that wait only. The
// main loop's millisecond waits look into the queue every few milliseconds, not at every one,
// and still see a message soon.
TEST_F(WindowSystemWin32Test, ARaiseEndsOneWaitAndShortWaitsStillSeeMessages) {
  using namespace std::chrono_literals;
  Probe probe;
  const WindowHandle window = createTopLevel(probe);
  drainMessages();

  auto started = std::chrono::steady_clock::now();
  std::thread raiser([this] {
    std::this_thread::sleep_for(50ms);
    system_.wakeSignal().raise();
  });
  EXPECT_FALSE(system_.waitMessageFor(10000));
  raiser.join();
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);

  system_.wakeSignal().raise();
  EXPECT_FALSE(system_.waitMessageFor(1));
  started = std::chrono::steady_clock::now();
  if (!system_.waitMessageFor(200)) {
    EXPECT_GE(std::chrono::steady_clock::now() - started, 150ms) << "a raise ends one wait only";
  }

  system_.postMessage(window, kMessageUser + 1, 0, 0);
  int waits = 1;
  while (!system_.waitMessageFor(1) && waits < 1000) {
    ++waits;
  }
  EXPECT_LT(waits, 1000);
  WindowMessage message;
  ASSERT_TRUE(system_.getMessage(message));
  EXPECT_EQ(message.id, kMessageUser + 1);
}

TEST_F(WindowSystemWin32Test, SendMessageRunsTheProcedureAtOnce) {
  Probe probe;
  const WindowHandle window = createTopLevel(probe);
  probe.messages.clear();
  system_.sendMessage(window, kMessageCommand, 40004, 0);
  ASSERT_EQ(probe.messages.size(), 1u);
  EXPECT_EQ(probe.messages[0].wParam, 40004u);
  EXPECT_EQ(system_.sendMessage(kNoWindow, kMessageCommand, 1, 0), 0);
}

TEST_F(WindowSystemWin32Test, UpdatePaintsTheWindowAndItsChildrenThroughTheCanvas) {
  Probe top;
  top.fill = 0x0000FF;  // red
  top.text = "表示";
  Probe child;
  child.fill = 0x00FF00;  // green
  child.roundedBody = true;
  const WindowHandle window = createTopLevel(top);
  const WindowHandle inner = createChild(child, window, {10, 10}, {60, 40});
  ASSERT_NE(inner, kNoWindow);
  system_.showWindow(window, kShowShow);
  drainMessages();
  top.paints = 0;
  child.paints = 0;

  system_.invalidate(window, true);
  system_.update(window);
  EXPECT_EQ(top.paints, 1);
  EXPECT_EQ(child.paints, 1);

  EXPECT_EQ(pixelAt(window, {200, 5}), 0x0000FFu);
  EXPECT_EQ(pixelAt(inner, {30, 20}), 0x00FF00u);
  // The rounded corner and the one-pixel outline are not body colour.
  EXPECT_NE(pixelAt(inner, {0, 0}), 0x00FF00u);
  EXPECT_EQ(pixelAt(inner, {30, 0}), 0x000000u);
  // Text cells are filled with the background colour, and the text has a real width.
  EXPECT_GT(top.textWidth, 0);
  EXPECT_EQ(pixelAt(window, kTextOrigin), kTextBackground);
  EXPECT_EQ(pixelAt(window, {kTextOrigin.x + top.textWidth + 2, kTextOrigin.y}), 0x0000FFu);

  // Nothing needs painting any more.
  top.paints = 0;
  system_.update(window);
  EXPECT_EQ(top.paints, 0);
}

// The live displays' way: only the windows named are painted, at once, each on its class
// colour where erasing was asked, and nothing while hidden.
TEST_F(WindowSystemWin32Test, RepaintNowPaintsTheNamedChildrenAtOnceErasedWhereAsked) {
  Probe top;
  top.fill = 0x0000FF;
  Probe kept;
  kept.fill = 0x00FF00;
  Probe erased;
  erased.fill = 0x00FF00;
  Probe untouched;
  untouched.fill = 0x00FF00;
  const WindowHandle window = createTopLevel(top);
  const WindowHandle keptWindow = createChild(kept, window, {10, 10}, {60, 40});
  const WindowHandle erasedWindow = createChild(erased, window, {80, 10}, {60, 40});
  const WindowHandle untouchedWindow = createChild(untouched, window, {150, 10}, {60, 40});
  system_.showWindow(window, kShowShow);
  drainMessages();
  // The next paints draw only what no longer fills the whole area.
  for (Probe* probe : {&top, &kept, &erased, &untouched}) {
    probe->paints = 0;
    probe->filled = false;
  }
  kept.text = erased.text = "1";

  const WindowSystem::Repaint repaints[] = {{keptWindow, false}, {erasedWindow, true}};
  system_.repaintNow(window, repaints);
  EXPECT_EQ(kept.paints, 1);
  EXPECT_EQ(erased.paints, 1);
  EXPECT_EQ(untouched.paints, 0);
  EXPECT_EQ(top.paints, 0);
  EXPECT_EQ(pixelAt(keptWindow, {2, 2}), 0x00FF00u) << "the earlier paint stays";
  EXPECT_EQ(pixelAt(erasedWindow, {2, 2}), 0x191919u) << "the class colour";
  EXPECT_EQ(pixelAt(untouchedWindow, {2, 2}), 0x00FF00u);

  system_.showWindow(window, kShowHide);
  system_.repaintNow(window, repaints);
  EXPECT_EQ(kept.paints, 1);
}

TEST_F(WindowSystemWin32Test, GeometryIsInScreenAndClientCoordinates) {
  Probe top;
  Probe child;
  const WindowHandle window = createTopLevel(top);
  const WindowHandle inner = createChild(child, window, {10, 20}, {60, 40});
  EXPECT_EQ(system_.clientRect(inner), (Rect{0, 0, 60, 40}));
  system_.setWindowPosition(inner, {30, 5}, {}, WindowSystem::kKeepSize);
  const Rect outer = system_.windowRect(inner);
  EXPECT_EQ(outer.width(), 60);
  EXPECT_EQ(system_.screenToClient(inner, {outer.left + 4, outer.top + 3}), (Point{4, 3}));
  EXPECT_EQ(system_.screenToClient(window, {outer.left, outer.top}), (Point{30, 5}));
}

}  // namespace
