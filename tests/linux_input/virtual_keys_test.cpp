/*
 * Checks the shared virtual key table, whose rows pair a virtual key code with a keysym, an evdev
 * code and a display name, and whose lookup findVirtualKey returns the row for a code or null. One
 * test ties every row to the names the X11 and Linux input headers give its numbers, one requires
 * each code once with a non-empty name, and one pins the labels a user sees for common keys.
 */
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include <set>

// Xlib's macros (None, Bool, Status) must follow the test framework's headers.
#include <X11/keysym.h>

#include "platform/virtual_keys.h"

// The key table holds keysyms and evdev codes as plain numbers; here each row meets the names
// the system headers give them.
TEST(VirtualKeyTable, EveryRowMatchesTheSystemHeaders) {
  // Each case names its expected numbers through the header macros; the row found for the code
  // must equal both, so a typo in either number of the table fails here.
  const struct {
    std::uint16_t virtualKey;
    std::uint32_t keysym;
    std::uint16_t evdevCode;
  } cases[] = {
      {virtual_key::kBackspace, XK_BackSpace, KEY_BACKSPACE},
      {virtual_key::kTab, XK_Tab, KEY_TAB},
      {virtual_key::kEnter, XK_Return, KEY_ENTER},
      {virtual_key::kShift, XK_Shift_L, KEY_LEFTSHIFT},
      {virtual_key::kControl, XK_Control_L, KEY_LEFTCTRL},
      {virtual_key::kAlt, XK_Alt_L, KEY_LEFTALT},
      {virtual_key::kEscape, XK_Escape, KEY_ESC},
      {virtual_key::kSpace, XK_space, KEY_SPACE},
      {virtual_key::kPageUp, XK_Prior, KEY_PAGEUP},
      {virtual_key::kPageDown, XK_Next, KEY_PAGEDOWN},
      {virtual_key::kEnd, XK_End, KEY_END},
      {virtual_key::kHome, XK_Home, KEY_HOME},
      {virtual_key::kLeft, XK_Left, KEY_LEFT},
      {virtual_key::kUp, XK_Up, KEY_UP},
      {virtual_key::kRight, XK_Right, KEY_RIGHT},
      {virtual_key::kDown, XK_Down, KEY_DOWN},
      {virtual_key::kInsert, XK_Insert, KEY_INSERT},
      {virtual_key::kDelete, XK_Delete, KEY_DELETE},
      {virtual_key::kDigit0, XK_0, KEY_0},
      {virtual_key::kDigit1, XK_1, KEY_1},
      {virtual_key::kDigit2, XK_2, KEY_2},
      {virtual_key::kDigit3, XK_3, KEY_3},
      {virtual_key::kDigit4, XK_4, KEY_4},
      {virtual_key::kDigit5, XK_5, KEY_5},
      {virtual_key::kDigit6, XK_6, KEY_6},
      {virtual_key::kDigit7, XK_7, KEY_7},
      {virtual_key::kDigit8, XK_8, KEY_8},
      {virtual_key::kDigit9, XK_9, KEY_9},
      {virtual_key::kA, XK_a, KEY_A},
      {virtual_key::kB, XK_b, KEY_B},
      {virtual_key::kC, XK_c, KEY_C},
      {virtual_key::kD, XK_d, KEY_D},
      {virtual_key::kE, XK_e, KEY_E},
      {virtual_key::kF, XK_f, KEY_F},
      {virtual_key::kG, XK_g, KEY_G},
      {virtual_key::kH, XK_h, KEY_H},
      {virtual_key::kI, XK_i, KEY_I},
      {virtual_key::kJ, XK_j, KEY_J},
      {virtual_key::kK, XK_k, KEY_K},
      {virtual_key::kL, XK_l, KEY_L},
      {virtual_key::kM, XK_m, KEY_M},
      {virtual_key::kN, XK_n, KEY_N},
      {virtual_key::kO, XK_o, KEY_O},
      {virtual_key::kP, XK_p, KEY_P},
      {virtual_key::kQ, XK_q, KEY_Q},
      {virtual_key::kR, XK_r, KEY_R},
      {virtual_key::kS, XK_s, KEY_S},
      {virtual_key::kT, XK_t, KEY_T},
      {virtual_key::kU, XK_u, KEY_U},
      {virtual_key::kV, XK_v, KEY_V},
      {virtual_key::kW, XK_w, KEY_W},
      {virtual_key::kX, XK_x, KEY_X},
      {virtual_key::kY, XK_y, KEY_Y},
      {virtual_key::kZ, XK_z, KEY_Z},
      {virtual_key::kNumpad0, XK_KP_0, KEY_KP0},
      {virtual_key::kNumpad1, XK_KP_1, KEY_KP1},
      {virtual_key::kNumpad2, XK_KP_2, KEY_KP2},
      {virtual_key::kNumpad3, XK_KP_3, KEY_KP3},
      {virtual_key::kNumpad4, XK_KP_4, KEY_KP4},
      {virtual_key::kNumpad5, XK_KP_5, KEY_KP5},
      {virtual_key::kNumpad6, XK_KP_6, KEY_KP6},
      {virtual_key::kNumpad7, XK_KP_7, KEY_KP7},
      {virtual_key::kNumpad8, XK_KP_8, KEY_KP8},
      {virtual_key::kNumpad9, XK_KP_9, KEY_KP9},
      {virtual_key::kNumpadMultiply, XK_KP_Multiply, KEY_KPASTERISK},
      {virtual_key::kNumpadAdd, XK_KP_Add, KEY_KPPLUS},
      {virtual_key::kNumpadSubtract, XK_KP_Subtract, KEY_KPMINUS},
      {virtual_key::kNumpadDecimal, XK_KP_Decimal, KEY_KPDOT},
      {virtual_key::kNumpadDivide, XK_KP_Divide, KEY_KPSLASH},
      {virtual_key::kF1, XK_F1, KEY_F1},
      {virtual_key::kF2, XK_F2, KEY_F2},
      {virtual_key::kF3, XK_F3, KEY_F3},
      {virtual_key::kF4, XK_F4, KEY_F4},
      {virtual_key::kF5, XK_F5, KEY_F5},
      {virtual_key::kF6, XK_F6, KEY_F6},
      {virtual_key::kF7, XK_F7, KEY_F7},
      {virtual_key::kF8, XK_F8, KEY_F8},
      {virtual_key::kF9, XK_F9, KEY_F9},
      {virtual_key::kF10, XK_F10, KEY_F10},
      {virtual_key::kF11, XK_F11, KEY_F11},
      {virtual_key::kF12, XK_F12, KEY_F12},
      {virtual_key::kLeftShift, XK_Shift_L, KEY_LEFTSHIFT},
      {virtual_key::kRightShift, XK_Shift_R, KEY_RIGHTSHIFT},
      {virtual_key::kLeftControl, XK_Control_L, KEY_LEFTCTRL},
      {virtual_key::kRightControl, XK_Control_R, KEY_RIGHTCTRL},
      {virtual_key::kLeftAlt, XK_Alt_L, KEY_LEFTALT},
      {virtual_key::kRightAlt, XK_Alt_R, KEY_RIGHTALT},
      {virtual_key::kSemicolon, XK_semicolon, KEY_SEMICOLON},
      {virtual_key::kEquals, XK_equal, KEY_EQUAL},
      {virtual_key::kComma, XK_comma, KEY_COMMA},
      {virtual_key::kMinus, XK_minus, KEY_MINUS},
      {virtual_key::kPeriod, XK_period, KEY_DOT},
      {virtual_key::kSlash, XK_slash, KEY_SLASH},
      {virtual_key::kGrave, XK_grave, KEY_GRAVE},
      {virtual_key::kLeftBracket, XK_bracketleft, KEY_LEFTBRACE},
      {virtual_key::kBackslash, XK_backslash, KEY_BACKSLASH},
      {virtual_key::kRightBracket, XK_bracketright, KEY_RIGHTBRACE},
      {virtual_key::kApostrophe, XK_apostrophe, KEY_APOSTROPHE},
  };
  // Holds every code the cases cover, so the loop over the table below can tell which rows were
  // never checked.
  std::set<std::uint16_t> checked;
  for (const auto& c : cases) {
    const VirtualKeyRow* row = findVirtualKey(c.virtualKey);
    // ASSERT ends the test at the first missing row, since the next two lines would read through a
    // null pointer.
    ASSERT_NE(row, nullptr) << "virtual key 0x" << std::hex << c.virtualKey;
    EXPECT_EQ(row->keysym, c.keysym) << "virtual key 0x" << std::hex << c.virtualKey;
    EXPECT_EQ(row->evdevCode, c.evdevCode) << "virtual key 0x" << std::hex << c.virtualKey;
    checked.insert(c.virtualKey);
  }
  // Together with the loop above this makes the cases and the table the same set: a row added to
  // the table without a case here fails, so every new key gets its numbers checked against the
  // headers.
  for (const VirtualKeyRow& row : kVirtualKeyTable) {
    EXPECT_TRUE(checked.contains(row.virtualKey))
        << "no check for virtual key 0x" << std::hex << row.virtualKey;
  }
}

// A code listed twice or a row with an empty name fails, so each key has exactly one row and a
// label to show.
TEST(VirtualKeyTable, HasOneNamedRowPerKey) {
  std::set<std::uint16_t> seen;
  for (const VirtualKeyRow& row : kVirtualKeyTable) {
    // std::set::insert sets .second to false when the code is already present, so a second row
    // for, say, 0x41 fails at that row and reports its code.
    EXPECT_TRUE(seen.insert(row.virtualKey).second)
        << "virtual key 0x" << std::hex << row.virtualKey << " twice";
    // EXPECT_STRNE compares characters, so only a name of zero length fails.
    EXPECT_STRNE(row.name, "") << "virtual key 0x" << std::hex << row.virtualKey;
  }
}

// The names the walk's labels show for the keys a user is likely to walk with.
TEST(VirtualKeyTable, NamesKeysAsTheUserKnowsThem) {
  // Names are compared as text; the arrow keys are labelled with arrow symbols, not words.
  const struct {
    std::uint16_t virtualKey;
    const char* name;
  } cases[] = {
      {virtual_key::kW, "W"},    {virtual_key::kDigit7, "7"},    {virtual_key::kSpace, "Space"},
      {virtual_key::kLeft, "←"}, {virtual_key::kUp, "↑"},        {virtual_key::kRight, "→"},
      {virtual_key::kDown, "↓"}, {virtual_key::kShift, "Shift"},
  };
  for (const auto& c : cases) {
    // ASSERT rather than EXPECT, because the next line reads the name through the returned
    // pointer.
    ASSERT_NE(findVirtualKey(c.virtualKey), nullptr);
    // EXPECT_STREQ compares the characters, not the pointers, so the table's string need not be
    // the same literal as the case's.
    EXPECT_STREQ(findVirtualKey(c.virtualKey)->name, c.name);
  }
  EXPECT_EQ(findVirtualKey(0x5B), nullptr) << "the Windows logo key is not in the table";
}
