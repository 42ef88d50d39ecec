/*
 * Checks the uinput key table: evdevKeyForVirtualKey gives the evdev code of the key in the same
 * place on the keyboard, or 0 for a code it does not know. It must know exactly the codes the X11
 * table knows, so the same settings work through either injector.
 */
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include <algorithm>
#include <vector>

// Xlib's macros (None, Bool, Status) must follow the test framework's headers.
#include <X11/keysym.h>

#include "platform/uinput/uinput_key_table.h"
#include "platform/x11/x11_key_table.h"

TEST(UinputKeyTable, MapsVirtualKeysToTheEvdevKeysInTheirPlace) {
  const struct {
    std::uint16_t virtualKey;
    std::uint16_t evdevKey;
  } cases[] = {
      {0x57, KEY_W},         {0x53, KEY_S},          {0x41, KEY_A},        {0x44, KEY_D},
      {0x51, KEY_Q},         {0x5A, KEY_Z},          {0x30, KEY_0},        {0x31, KEY_1},
      {0x25, KEY_LEFT},      {0x28, KEY_DOWN},       {0x0D, KEY_ENTER},    {0x20, KEY_SPACE},
      {0x10, KEY_LEFTSHIFT}, {0xA1, KEY_RIGHTSHIFT}, {0x11, KEY_LEFTCTRL}, {0xA5, KEY_RIGHTALT},
      {0x70, KEY_F1},        {0x7B, KEY_F12},        {0x60, KEY_KP0},      {0x6F, KEY_KPSLASH},
      {0xBA, KEY_SEMICOLON}, {0xDE, KEY_APOSTROPHE}, {0x1B, KEY_ESC},      {0x2E, KEY_DELETE},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(evdevKeyForVirtualKey(c.virtualKey), c.evdevKey)
        << "virtual key 0x" << std::hex << c.virtualKey;
  }
}

// A key the settings name reaches programs through uinput exactly when it does through XTest.
TEST(UinputKeyTable, KnowsTheKeysTheX11TableKnows) {
  // The walk covers every one-byte code and 256 codes above it, so both tables must also agree
  // that codes past 0xFF are unknown.
  for (std::uint32_t virtualKey = 0; virtualKey <= 0x1FF; ++virtualKey) {
    const auto code = static_cast<std::uint16_t>(virtualKey);
    EXPECT_EQ(evdevKeyForVirtualKey(code) != 0, keysymForVirtualKey(code) != NoSymbol)
        << "virtual key 0x" << std::hex << virtualKey;
  }
  // kShift and kLeftShift both map to KEY_LEFTSHIFT, yet the declared list must hold that code
  // once and must never hold 0, the value that means an unknown key.
  const std::vector<std::uint16_t> declared = evdevKeysOfTable();
  EXPECT_EQ(std::count(declared.begin(), declared.end(), KEY_LEFTSHIFT), 1);
  EXPECT_EQ(std::count(declared.begin(), declared.end(), 0), 0);
}
