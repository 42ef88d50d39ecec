/*
 * Checks the X11 key table: keysymForVirtualKey turns a virtual key code into the keysym that key
 * has on a US layout, and returns NoSymbol for any code the table does not hold.
 */
#include <gtest/gtest.h>

// Xlib's macros (None, Bool, Status) must follow the test framework's headers.
#include <X11/keysym.h>

#include "platform/x11/x11_key_table.h"

// Runs are tested at both ends, for example 0x30 and 0x39 for XK_0 and XK_9, or 0x70 and 0x7B for
// F1 and F12, so an off-by-one inside a run fails at one of its ends.
TEST(KeyTable, MapsVirtualKeysToTheKeysymsOfAUsKeyboard) {
  const struct {
    std::uint16_t virtualKey;
    KeySym keysym;
  } cases[] = {
      {0x57, XK_w},         {0x53, XK_s},       {0x41, XK_a},         {0x44, XK_d},
      {0x5A, XK_z},         {0x30, XK_0},       {0x39, XK_9},         {0x25, XK_Left},
      {0x26, XK_Up},        {0x27, XK_Right},   {0x28, XK_Down},      {0x0D, XK_Return},
      {0x1B, XK_Escape},    {0x20, XK_space},   {0x09, XK_Tab},       {0x08, XK_BackSpace},
      {0x10, XK_Shift_L},   {0xA1, XK_Shift_R}, {0x11, XK_Control_L}, {0xA3, XK_Control_R},
      {0x12, XK_Alt_L},     {0xA5, XK_Alt_R},   {0x70, XK_F1},        {0x7B, XK_F12},
      {0x60, XK_KP_0},      {0x69, XK_KP_9},    {0x6B, XK_KP_Add},    {0x6F, XK_KP_Divide},
      {0xBA, XK_semicolon}, {0xBC, XK_comma},   {0xC0, XK_grave},     {0xDE, XK_apostrophe},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(keysymForVirtualKey(c.virtualKey), c.keysym)
        << "virtual key 0x" << std::hex << c.virtualKey;
  }
}

TEST(KeyTable, UnknownCodesMapToNothing) {
  // 0: no key; 0x5B: the Windows logo key; 0x7C: F13; 0xFF and beyond: not virtual keys.
  for (const std::uint16_t virtualKey : {0x00, 0x01, 0x5B, 0x7C, 0xE5, 0xFF, 0x100, 0xFFFF}) {
    // The cast gives NoSymbol the KeySym type, so EXPECT_EQ compares values of one type.
    EXPECT_EQ(keysymForVirtualKey(virtualKey), static_cast<KeySym>(NoSymbol))
        << "virtual key 0x" << std::hex << virtualKey;
  }
}
