/*
 * Tests the X11 popup menu, message box, tray icon and tooltip against a private Xvfb. The menu
 * and the message box run a loop inside the program's call, so a User plays the person on a thread
 * and connection of its own: it polls the window tree until some window satisfies its ready test,
 * then fakes input through XTest, and it is joined before the test checks what it recorded.
 * Results are read back from messages logged on the owner window, from window attributes and
 * properties, and from pixels fetched from the server. The tests that need a tray host look for
 * one on PATH and skip without it.
 */
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <optional>
#include <thread>

#include "platform/window_messages.h"
#include "platform/x11/x11_message_box.h"
#include "platform/x11/x11_popup_menu.h"
#include "platform/x11/x11_tooltip.h"
#include "platform/x11/x11_tray_icon.h"
#include "resources/resources.h"
#include "x11_server.h"

namespace {

constexpr std::uint32_t kCaptionStyle = kStyleCaption | kStyleSystemMenu | kStyleMinimizeBox;

// Rows 0, 1 and 2 hold kCommandShow, kCommandGraph and kCommandExit; the cases below count on this
// order.
const std::vector<MenuItem> kThreeItems{commandItem(kCommandShow, "表示"),
                                        commandItem(kCommandGraph, "グラフ"),
                                        commandItem(kCommandExit, "終了")};

// Plays the user while the program waits inside a modal loop: on a connection of its own, it
// waits until `ready` holds for some window, then acts on that window.
class User {
 public:
  // server, ready and act are copied into the thread, which outlives the constructor's arguments.
  // acted_ is declared before thread_, so it is initialised before the thread starts and can write
  // to it.
  User(const std::string& server, std::function<bool(Display*, Window)> ready,
       std::function<void(Display*, Window)> act)
      : thread_([this, server, ready, act] {
          // A connection of the thread's own, apart from the program's and the probe's; if it
          // cannot open, acted_ stays false.
          Display* display = XOpenDisplay(server.c_str());
          if (display == nullptr) {
            return;
          }
          Window target = 0;
          const bool found = waitUntil([&] {
            target = findWindow(display, [&](Window w) { return ready(display, w); });
            return target != 0;
          });
          if (found) {
            act(display, target);
          } else {
            // Nothing appeared: Escape at least ends whatever modal loop is waiting.
            XTestFakeKeyEvent(display, XKeysymToKeycode(display, XK_Escape), True, 0);
            XTestFakeKeyEvent(display, XKeysymToKeycode(display, XK_Escape), False, 0);
          }
          // The server handles the faked input before the connection goes.
          XSync(display, False);
          XCloseDisplay(display);
          // Written last and read only after the join in acted(), so the join orders the write
          // before the read.
          acted_ = found;
        }) {}
  // Joining here keeps the thread from outliving test locals that act captured by reference, and
  // avoids destroying a joinable std::thread, which would terminate the process.
  ~User() { finish(); }
  User(const User&) = delete;
  User& operator=(const User&) = delete;

  // Whether the awaited window appeared; valid after finish().
  bool acted() {
    finish();
    return acted_;
  }
  // After the first join the thread is no longer joinable, so further calls do nothing.
  void finish() {
    if (thread_.joinable()) {
      thread_.join();
    }
  }

 private:
  bool acted_ = false;
  std::thread thread_;
};

// Moves to absolute screen coordinates on screen 0, then presses and releases with no delay.
void click(Display* display, Point at, unsigned button = 1) {
  XTestFakeMotionEvent(display, 0, at.x, at.y, 0);
  XTestFakeButtonEvent(display, button, True, 0);
  XTestFakeButtonEvent(display, button, False, 0);
}

void press(Display* display, KeySym symbol) {
  XTestFakeKeyEvent(display, XKeysymToKeycode(display, symbol), True, 0);
  XTestFakeKeyEvent(display, XKeysymToKeycode(display, symbol), False, 0);
}

// The menu is open and holds the pointer and the keyboard: another client can grab neither.
bool isOpenMenu(Display* display, Window window) {
  // Only a viewable override-redirect window qualifies. The grabs are tried on the root from this
  // connection: AlreadyGrabbed for both means another client holds pointer and keyboard. A grab
  // that succeeds is released at once so the check takes no input from the menu, and XSync makes
  // the server handle the release before returning.
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(display, window, &attributes) || !attributes.override_redirect ||
      attributes.map_state != IsViewable) {
    return false;
  }
  const int pointer = XGrabPointer(display, DefaultRootWindow(display), False, 0, GrabModeAsync,
                                   GrabModeAsync, 0, 0, CurrentTime);
  if (pointer == GrabSuccess) {
    XUngrabPointer(display, CurrentTime);
  }
  const int keyboard = XGrabKeyboard(display, DefaultRootWindow(display), False, GrabModeAsync,
                                     GrabModeAsync, CurrentTime);
  if (keyboard == GrabSuccess) {
    XUngrabKeyboard(display, CurrentTime);
  }
  XSync(display, False);
  return pointer == AlreadyGrabbed && keyboard == AlreadyGrabbed;
}

// The centre of a menu row, on the screen.
Point rowCentre(Display* display, Window menu, int row) {
  XWindowAttributes attributes{};
  XGetWindowAttributes(display, menu, &attributes);
  const Point at = rootPosition(display, menu);
  // For row 1 this is half the width across and kRowsTop + 1.5 × kItemHeight down from the menu's
  // top-left corner.
  return {at.x + attributes.width / 2, at.y + PopupMenuX11::kRowsTop +
                                           row * PopupMenuX11::kItemHeight +
                                           PopupMenuX11::kItemHeight / 2};
}

// The items of a window property as Xlib hands them over (32-bit items in longs); empty when
// the window has none.
template <typename Item>
std::vector<Item> propertyOf(Display* display, Window window, const char* name) {
  const Atom property = XInternAtom(display, name, False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  std::vector<Item> items;
  // Reads up to 256 items of any type from offset 0 without deleting the property; count is in
  // items of the property's format, so Item has to match it (unsigned long for format 32, char for
  // format 8). A missing property gives no data, or a count of 0, and so an empty vector.
  if (XGetWindowProperty(display, window, property, 0, 256, False, AnyPropertyType, &type, &format,
                         &count, &after, &data) == Success &&
      data != nullptr) {
    const auto* first = reinterpret_cast<const Item*>(data);
    items.assign(first, first + count);
    XFree(data);
  }
  return items;
}

std::vector<unsigned long> longsOf(Display* display, Window window, const char* name) {
  return propertyOf<unsigned long>(display, window, name);
}

std::string utf8Name(Display* display, Window window) {
  // _NET_WM_NAME holds UTF-8 bytes with no terminator, copied as they are.
  const auto name = propertyOf<char>(display, window, "_NET_WM_NAME");
  return {name.begin(), name.end()};
}

// The leftmost column of `window` in rows [top, bottom) whose pixel is darker than `threshold`
// in its green channel (the menu's text on its light background); -1 when none is.
int leftmostDark(Display* display, Window window, int top, int bottom, unsigned threshold) {
  XWindowAttributes attributes{};
  XGetWindowAttributes(display, window, &attributes);
  // The whole window is fetched once, then scanned column by column from the left, each column
  // over rows top to bottom - 1; bits 8 to 15 of a pixel are its green, so a pixel 0x303030 has
  // green 0x30 and passes a threshold of 0x80.
  XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                            static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  int found = -1;
  for (int x = 0; x < attributes.width && found < 0; ++x) {
    for (int y = top; y < bottom; ++y) {
      if (((XGetPixel(image, x, y) >> 8) & 0xFF) < threshold) {
        found = x;
        break;
      }
    }
  }
  XDestroyImage(image);
  return found;
}

using PopupMenuX11Test = X11Test;

TEST_F(PopupMenuX11Test, PostsTheChosenCommandOrNothingWhenDismissed) {
  const struct {
    const char* what;
    std::function<void(Display*, Window)> act;
    std::optional<std::uint32_t> command;
  } cases[] = {
      {"click on the second item", [](Display* d, Window menu) { click(d, rowCentre(d, menu, 1)); },
       kCommandGraph},
      {"click on the last item", [](Display* d, Window menu) { click(d, rowCentre(d, menu, 2)); },
       kCommandExit},
      {"down and Enter", [](Display* d, Window) { press(d, XK_Down), press(d, XK_Return); },
       kCommandShow},
      {"Escape", [](Display* d, Window) { press(d, XK_Escape); }, std::nullopt},
      {"click outside",
       [](Display* d, Window) {
         // 1500, 900 lies outside the menu opened at 300, 200 and outside the owner, which spans x
         // 740 to 1180 and y 302 to 777.
         click(d, {1500, 900});
       },
       std::nullopt},
  };
  const WindowHandle owner = createWindow("Veltrad", kCaptionStyle, {740, 302}, {440, 475});
  PopupMenuX11 menu(*display);
  for (const auto& c : cases) {
    // Cleared so that each case counts only its own commands.
    log.clear();
    User user(server->name(), isOpenMenu, c.act);
    // track returns once the menu closes; acted() then joins the user, and the pump below delivers
    // any command the menu posted.
    menu.track(kThreeItems, {300, 200}, owner);
    EXPECT_TRUE(user.acted()) << c.what;
    pumpUntil([] { return true; });
    const auto commands = seen(owner, kMessageCommand);
    if (c.command) {
      ASSERT_EQ(commands.size(), 1u) << c.what;
      EXPECT_EQ(commands[0].wParam, *c.command) << c.what;
      EXPECT_EQ(commands[0].lParam, 0) << c.what;
    } else {
      EXPECT_TRUE(commands.empty()) << c.what;
    }
    // The menu goes and nothing holds the pointer any more, once the server has served the
    // program's requests.
    EXPECT_TRUE(waitUntil([&] {
      return findWindow(probe, [&](Window w) { return isOpenMenu(probe, w); }) == 0;
    })) << c.what;
  }
}

TEST_F(PopupMenuX11Test, OpensAtThePointAndStaysOnTheScreen) {
  const WindowHandle owner = createWindow("Veltrad", kCaptionStyle, {740, 302}, {440, 475});
  PopupMenuX11 menu(*display);
  // 1915, 1075 lies 5 px inside the bottom-right corner of the 1920 x 1080 screen, so the menu
  // cannot open there and must be shifted until its far edges meet the screen's.
  for (const Point at : {Point{300, 200}, Point{1915, 1075}}) {
    Point seenAt;
    Size seenSize;
    User user(server->name(), isOpenMenu, [&](Display* d, Window w) {
      XWindowAttributes attributes{};
      XGetWindowAttributes(d, w, &attributes);
      seenAt = rootPosition(d, w);
      seenSize = {attributes.width, attributes.height};
      press(d, XK_Escape);
    });
    menu.track(kThreeItems, at, owner);
    ASSERT_TRUE(user.acted());
    const int items = static_cast<int>(kThreeItems.size());
    // A kRowsTop margin above and below three rows.
    EXPECT_EQ(seenSize.height, 2 * PopupMenuX11::kRowsTop + items * PopupMenuX11::kItemHeight);
    if (at.x == 300) {
      EXPECT_EQ(seenAt, at);
    } else {
      EXPECT_EQ(seenAt, (Point{1920 - seenSize.width, 1080 - seenSize.height}));
    }
  }
}

TEST_F(PopupMenuX11Test, ItemsStartLeftAfterTheCheckMarkColumn) {
  const WindowHandle owner = createWindow("Veltrad", kCaptionStyle, {740, 302}, {440, 475});
  PopupMenuX11 menu(*display);
  int width = 0;
  std::vector<int> textLeft;
  User user(server->name(), isOpenMenu, [&](Display* d, Window w) {
    XWindowAttributes attributes{};
    XGetWindowAttributes(d, w, &attributes);
    width = attributes.width;
    // Inside the border, the only dark pixels are the text's, once the menu has painted it.
    waitUntil([&] {
      textLeft.clear();
      for (int row = 0; row < 2; ++row) {
        const int top = PopupMenuX11::kRowsTop + row * PopupMenuX11::kItemHeight;
        // Rows top + 1 to top + kItemHeight - 2 are scanned, leaving out each row's first and last
        // line.
        textLeft.push_back(leftmostDark(d, w, top + 1, top + PopupMenuX11::kItemHeight - 1, 0x80));
      }
      return textLeft[0] >= 0 && textLeft[1] >= 0;
    });
    press(d, XK_Escape);
  });
  menu.track(kThreeItems, {300, 200}, owner);
  ASSERT_TRUE(user.acted());
  ASSERT_EQ(textLeft.size(), 2u);
  for (const int left : textLeft) {
    EXPECT_GE(left, PopupMenuX11::kTextLeft);
    EXPECT_LE(left, PopupMenuX11::kTextLeft + 3);
  }
  // Room for the text's left inset and its right margin.
  EXPECT_GE(width, PopupMenuX11::kTextLeft + PopupMenuX11::kTextRight);
}

// The tray menu as the program builds it: a submenu of profiles with the one in force checked.
TEST_F(PopupMenuX11Test, ASubmenuOpensBesideItsRowAndPostsItsChosenCommand) {
  // Two profiles, "vr" pinned, focus not followed.
  TrayMenuState state;
  state.profiles = {"game", "vr"};
  state.followsFocus = false;
  state.pinned = "vr";
  const std::vector<MenuItem> items = trayMenu(state);
  constexpr int kProfilesRow = 2;
  // The submenu's rows: 自動, 標準, game, vr, 新規…
  const struct {
    const char* what;
    std::function<void(Display*, Window)> act;
    std::uint32_t command;
  } cases[] = {
      {"the pointer on the row, a click in the submenu",
       [](Display* d, Window menu) {
         // Resting the pointer on the profiles row opens its submenu; XSync makes sure the motion
         // has reached the server before the search.
         XTestFakeMotionEvent(d, 0, rowCentre(d, menu, kProfilesRow).x,
                              rowCentre(d, menu, kProfilesRow).y, 0);
         XSync(d, False);
         Window submenu = 0;
         waitUntil([&] {
           // The submenu is any viewable override-redirect window other than the menu.
           submenu = findWindow(d, [&](Window w) {
             XWindowAttributes attributes{};
             return w != menu && XGetWindowAttributes(d, w, &attributes) &&
                    attributes.override_redirect && attributes.map_state == IsViewable;
           });
           return submenu != 0;
         });
         // Beside the menu, its first row level with the row that opened it.
         const Point menuAt = rootPosition(d, menu);
         XWindowAttributes menuSize{};
         XGetWindowAttributes(d, menu, &menuSize);
         // The submenu may overlap the menu's right edge by at most kRowsTop.
         EXPECT_GE(rootPosition(d, submenu).x, menuAt.x + menuSize.width - PopupMenuX11::kRowsTop);
         EXPECT_EQ(rowCentre(d, submenu, 0).y, rowCentre(d, menu, kProfilesRow).y);
         // Along the row into the submenu, then down to "game".
         XTestFakeMotionEvent(d, 0, rowCentre(d, submenu, 0).x, rowCentre(d, menu, kProfilesRow).y,
                              0);
         click(d, rowCentre(d, submenu, 2));
       },
       kCommandProfilePinFirst},
      {"keys: down to the row, right, down, Enter",
       [](Display* d, Window) {
         // The first Down selects row 0, as the "down and Enter" case above shows, so three
         // presses reach kProfilesRow.
         for (int row = 0; row <= kProfilesRow; ++row) {
           press(d, XK_Down);
         }
         press(d, XK_Right);
         // Right enters the submenu and one Down moves to its row 1.
         press(d, XK_Down);
         press(d, XK_Return);
       },
       kCommandProfileMain},
      {"keys: left closes the submenu, Enter then opens the next row's",
       [](Display* d, Window) {
         for (int row = 0; row <= kProfilesRow; ++row) {
           press(d, XK_Down);
         }
         press(d, XK_Right);
         // Left closes the submenu with row 2 still selected; Down then moves to row 3, whose
         // command Enter posts.
         press(d, XK_Left);
         press(d, XK_Down);
         press(d, XK_Return);
       },
       kCommandStartWithSession},
  };
  const WindowHandle owner = createWindow("Veltrad", kCaptionStyle, {740, 302}, {440, 475});
  PopupMenuX11 menu(*display);
  for (const auto& c : cases) {
    log.clear();
    User user(server->name(), isOpenMenu, c.act);
    menu.track(items, {300, 200}, owner);
    EXPECT_TRUE(user.acted()) << c.what;
    pumpUntil([] { return true; });
    const auto commands = seen(owner, kMessageCommand);
    ASSERT_EQ(commands.size(), 1u) << c.what;
    EXPECT_EQ(commands[0].wParam, c.command) << c.what;
    EXPECT_TRUE(waitUntil([&] {
      return findWindow(probe, [&](Window w) { return isOpenMenu(probe, w); }) == 0;
    })) << c.what;
  }
}

// A checked row shows its mark in the column left of the text; an unchecked row leaves it empty.
TEST_F(PopupMenuX11Test, ACheckedRowShowsItsMarkLeftOfTheText) {
  const WindowHandle owner = createWindow("Veltrad", kCaptionStyle, {740, 302}, {440, 475});
  PopupMenuX11 menu(*display);
  // The third argument checks the second row.
  const std::vector<MenuItem> items{
      commandItem(kCommandShow, "表示"),
      commandItem(kCommandStartWithSession, "ログイン時に起動", true)};
  std::vector<int> leftmost;
  User user(server->name(), isOpenMenu, [&](Display* d, Window w) {
    waitUntil([&] {
      leftmost.clear();
      for (int row = 0; row < 2; ++row) {
        const int top = PopupMenuX11::kRowsTop + row * PopupMenuX11::kItemHeight;
        leftmost.push_back(leftmostDark(d, w, top + 1, top + PopupMenuX11::kItemHeight - 1, 0x80));
      }
      return leftmost[0] >= 0 && leftmost[1] >= 0;
    });
    press(d, XK_Escape);
  });
  menu.track(items, {300, 200}, owner);
  ASSERT_TRUE(user.acted());
  ASSERT_EQ(leftmost.size(), 2u);
  EXPECT_GE(leftmost[0], PopupMenuX11::kTextLeft);
  // The checked row has ink between the border and the text column, where its mark sits.
  EXPECT_GT(leftmost[1], PopupMenuX11::kRowsTop);
  EXPECT_LT(leftmost[1], PopupMenuX11::kTextLeft);
}

using MessageBoxX11Test = X11Test;

TEST_F(MessageBoxX11Test, FitsItsTitleAndOffersNeitherResizingNorMaximising) {
  MessageBoxX11 box(*display);
  // The box's own font, so titleWidth matches what the box measures.
  const TextFont font{"ＭＳ Ｐゴシック", MessageBoxX11::kFontHeight};
  const int titleWidth = display->fonts().textWidth(font, "KorvaneVeltrad");
  Size size;
  XSizeHints hints{};
  std::vector<unsigned long> motif;
  User user(
      server->name(),
      [](Display* d, Window w) { return windowName(d, w) == "KorvaneVeltrad" && isViewable(d, w); },
      [&](Display* d, Window w) {
        XWindowAttributes attributes{};
        XGetWindowAttributes(d, w, &attributes);
        size = {attributes.width, attributes.height};
        long supplied = 0;
        // Equal minimum and maximum sizes stop a window manager from resizing the box.
        XGetWMNormalHints(d, w, &hints, &supplied);
        motif = longsOf(d, w, "_MOTIF_WM_HINTS");
        press(d, XK_Escape);
      });
  box.show("すでに起動しています", "KorvaneVeltrad");
  ASSERT_TRUE(user.acted());
  EXPECT_GE(size.width, titleWidth + MessageBoxX11::kTitleBarChrome);
  EXPECT_EQ(hints.min_width, size.width);
  EXPECT_EQ(hints.max_width, size.width);
  EXPECT_EQ(hints.min_height, hints.max_height);
  // The hint holds five longs: flags, functions, decorations, input mode and status.
  ASSERT_EQ(motif.size(), 5u);
  EXPECT_EQ(motif[0] & 1, 1u);    // the functions are given
  EXPECT_EQ(motif[1] & 2, 0u);    // no resizing
  EXPECT_EQ(motif[1] & 16, 0u);   // no maximising
  EXPECT_EQ(motif[1] & 32, 32u);  // a close box
}

TEST_F(MessageBoxX11Test, ShowsTheTextUnderItsCaptionUntilClosed) {
  // Waiting for focus as well as visibility makes the faked keys reach the box.
  const auto focusedBox = [](Display* d, Window w) {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(d, &focus, &revert);
    return focus == w && windowName(d, w) == "KorvaneVeltrad" && isViewable(d, w);
  };
  const struct {
    const char* what;
    std::function<void(Display*, Window)> act;
  } cases[] = {
      {"Enter", [](Display* d, Window) { press(d, XK_Return); }},
      {"Escape", [](Display* d, Window) { press(d, XK_Escape); }},
      {"OK button",
       [](Display* d, Window w) {
         XWindowAttributes attributes{};
         XGetWindowAttributes(d, w, &attributes);
         const Point at = rootPosition(d, w);
         // Half the width across and kMargin / 2 + kButton.height / 2 above the bottom edge, the
         // point the test takes as the button's centre.
         click(d,
               {at.x + attributes.width / 2, at.y + attributes.height - MessageBoxX11::kMargin / 2 -
                                                 MessageBoxX11::kButton.height / 2});
       }},
  };
  MessageBoxX11 box(*display);
  for (const auto& c : cases) {
    User user(server->name(), focusedBox, c.act);
    // show returns only once the box is closed.
    box.show("すでに起動しています", "KorvaneVeltrad");
    EXPECT_TRUE(user.acted()) << c.what;
    // The box's window goes with the request the program has sent; the server may serve this
    // connection first.
    EXPECT_TRUE(waitUntil([&] {
      return findWindow(probe,
                        [&](Window w) { return windowName(probe, w) == "KorvaneVeltrad"; }) == 0;
    })) << c.what;
  }
}

using TrayIconX11Test = X11Test;

TEST_F(TrayIconX11Test, DocksIntoATrayThatStartsLaterAndReportsClicks) {
  if (!onPath("wmsystemtray")) {
    GTEST_SKIP() << "no tray host: install wmsystemtray (scripts/install-deps)";
  }
  const WindowHandle owner = createWindow("Veltrad", kCaptionStyle, {740, 302}, {440, 475});
  TrayIconX11 tray(*display);
  tray.add(owner, 0, kIconResource, "KorvaneVeltrad");
  // One drain while no tray host runs, so the icon has nowhere to dock.
  pumpUntil([] { return true; });
  EXPECT_FALSE(tray.isShown());

  auto host = std::make_unique<ChildProcess>(
      std::vector<std::string>{"wmsystemtray", "-display", server->name(), "--non-wmaker"});
  ASSERT_TRUE(host->started());
  // Docked once the icon reports itself shown and its window is viewable through the probe.
  ASSERT_TRUE(pumpUntil([&] { return tray.isShown() && isViewable(probe, tray.iconWindow()); }));

  XWindowAttributes attributes{};
  XGetWindowAttributes(probe, tray.iconWindow(), &attributes);
  const Point at = rootPosition(probe, tray.iconWindow());
  const Point centre{at.x + attributes.width / 2, at.y + attributes.height / 2};
  click(probe, centre, 1);
  click(probe, centre, 3);
  // Without the flush the faked clicks would stay in the probe's buffer.
  XFlush(probe);
  ASSERT_TRUE(pumpUntil([&] { return seen(owner, kMessageTrayNotify).size() == 2; }));
  const auto notes = seen(owner, kMessageTrayNotify);
  // wParam carries the 0 given to add; lParam names the button.
  EXPECT_EQ(notes[0].wParam, 0u);
  EXPECT_EQ(notes[0].lParam, kMessageLeftButtonDown);
  EXPECT_EQ(notes[1].lParam, kMessageRightButtonDown);
  // A menu opened for the click appears where the pointer is.
  EXPECT_EQ(windows->cursorPosition(), centre);

  // The tray goes away: a window hidden to it is called back as by a left click.
  host.reset();
  ASSERT_TRUE(pumpUntil([&] { return seen(owner, kMessageTrayNotify).size() == 3; }));
  EXPECT_FALSE(tray.isShown());
  EXPECT_EQ(seen(owner, kMessageTrayNotify)[2].lParam, kMessageLeftButtonDown);
}

TEST_F(TrayIconX11Test, ShowsItsTipWhileThePointerRestsOnIt) {
  if (!onPath("wmsystemtray")) {
    GTEST_SKIP() << "no tray host: install wmsystemtray (scripts/install-deps)";
  }
  const WindowHandle owner = createWindow("Veltrad", kCaptionStyle, {740, 302}, {440, 475});
  TrayIconX11 tray(*display);
  tray.add(owner, 0, kIconResource, "KorvaneVeltrad");
  ChildProcess host({"wmsystemtray", "-display", server->name(), "--non-wmaker"});
  ASSERT_TRUE(host.started());
  ASSERT_TRUE(pumpUntil([&] { return tray.isShown() && isViewable(probe, tray.iconWindow()); }));

  const auto shownTip = [this] {
    // A tooltip is a viewable window whose window type holds exactly one atom, the tooltip type.
    return findWindow(probe, [this](Window w) {
      const auto type = longsOf(probe, w, "_NET_WM_WINDOW_TYPE");
      return isViewable(probe, w) && type.size() == 1 &&
             type[0] == XInternAtom(probe, "_NET_WM_WINDOW_TYPE_TOOLTIP", False);
    });
  };
  // 5, 5 is away from the icon, so no tip should appear after a drain.
  XTestFakeMotionEvent(probe, 0, 5, 5, 0);
  XFlush(probe);
  pumpUntil([] { return true; });
  EXPECT_EQ(shownTip(), 0u);

  XWindowAttributes attributes{};
  XGetWindowAttributes(probe, tray.iconWindow(), &attributes);
  const Point at = rootPosition(probe, tray.iconWindow());
  const Point centre{at.x + attributes.width / 2, at.y + attributes.height / 2};
  XTestFakeMotionEvent(probe, 0, centre.x, centre.y, 0);
  XFlush(probe);
  Window tip = 0;
  ASSERT_TRUE(pumpUntil([&] { return (tip = shownTip()) != 0; }));
  EXPECT_EQ(utf8Name(probe, tip), "KorvaneVeltrad");
  // Under the pointer or, at the screen's foot, above it; wide enough for the text, with ink.
  XWindowAttributes tipAttributes{};
  XGetWindowAttributes(probe, tip, &tipAttributes);
  const Point tipAt = rootPosition(probe, tip);
  // Either kBelowPointer below the pointer or, when there is no room, with its bottom edge at the
  // pointer's height.
  EXPECT_TRUE(tipAt.y == centre.y + TooltipX11::kBelowPointer ||
              tipAt.y + tipAttributes.height == centre.y);
  const TextFont font{"ＭＳ Ｐゴシック", TooltipX11::kFontHeight};
  EXPECT_GE(tipAttributes.width, display->fonts().textWidth(font, "KorvaneVeltrad"));
  // The tip's background is light from the start; the text is dark once painted.
  int inkLeft = -1;
  ASSERT_TRUE(pumpUntil([&] {
    // Rows 2 to height - 3 are scanned, and only pixels darker than 0x40 in green count as ink.
    inkLeft = leftmostDark(probe, tip, 2, tipAttributes.height - 2, 0x40);
    return inkLeft >= 0;
  }));
  // One pixel of border plus the horizontal padding, with 2 px of slack for the first glyph.
  EXPECT_GE(inkLeft, 1 + TooltipX11::kPaddingX);
  EXPECT_LE(inkLeft, 1 + TooltipX11::kPaddingX + 2);

  // Leaving the icon takes the tip away.
  XTestFakeMotionEvent(probe, 0, 5, 5, 0);
  XFlush(probe);
  EXPECT_TRUE(pumpUntil([&] { return shownTip() == 0; }));
}

TEST_F(TrayIconX11Test, WaitsForATrayDescribedForXEmbedAndHidingWithdrawsTheWindow) {
  const WindowHandle owner = createWindow("Veltrad", kCaptionStyle, {740, 302}, {440, 475});
  // The owner is put on screen and found by its title before the icon exists.
  windows->showWindow(owner, kShowShow);
  const Window shown = shownWindow("Veltrad");
  ASSERT_NE(shown, 0u);
  TrayIconX11 tray(*display);
  tray.add(owner, 0, kIconResource, "KorvaneVeltrad");

  // The icon waits for a tray with the XEmbed description a tray reads.
  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  const Atom info = XInternAtom(probe, "_XEMBED_INFO", False);
  // Two 32-bit items of the property's own type, read without deleting it.
  ASSERT_EQ(XGetWindowProperty(probe, tray.iconWindow(), info, 0, 2, False, info, &type, &format,
                               &count, &after, &data),
            Success);
  ASSERT_EQ(count, 2u);
  EXPECT_EQ(reinterpret_cast<const unsigned long*>(data)[0], 0u);  // version
  EXPECT_EQ(reinterpret_cast<const unsigned long*>(data)[1], 1u);  // mapped
  XFree(data);

  // No tray host runs in this test, so the icon stays undocked.
  EXPECT_FALSE(tray.isShown());
  windows->showWindow(owner, kShowHide);
  // Hiding the owner withdraws its X window; the probe polls until it is no longer viewable.
  EXPECT_TRUE(waitUntil([&] { return !isViewable(probe, shown); }));
}

}  // namespace
