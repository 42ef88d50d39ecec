#include "platform/uinput/uinput_key_table.h"

#include <linux/input-event-codes.h>

#include <algorithm>
#include <array>

namespace {

constexpr std::size_t kVirtualKeyCount = 256;

constexpr std::array<std::uint16_t, kVirtualKeyCount> buildTable() {
  std::array<std::uint16_t, kVirtualKeyCount> table{};
  // Evdev numbers the keys row by row, so letters and digits are not in order.
  constexpr std::array<std::uint16_t, 26> letters = {
      KEY_A, KEY_B, KEY_C, KEY_D, KEY_E, KEY_F, KEY_G, KEY_H, KEY_I, KEY_J, KEY_K, KEY_L, KEY_M,
      KEY_N, KEY_O, KEY_P, KEY_Q, KEY_R, KEY_S, KEY_T, KEY_U, KEY_V, KEY_W, KEY_X, KEY_Y, KEY_Z};
  constexpr std::array<std::uint16_t, 10> digits = {KEY_0, KEY_1, KEY_2, KEY_3, KEY_4,
                                                    KEY_5, KEY_6, KEY_7, KEY_8, KEY_9};
  constexpr std::array<std::uint16_t, 10> keypadDigits = {
      KEY_KP0, KEY_KP1, KEY_KP2, KEY_KP3, KEY_KP4, KEY_KP5, KEY_KP6, KEY_KP7, KEY_KP8, KEY_KP9};
  constexpr std::array<std::uint16_t, 12> functionKeys = {KEY_F1, KEY_F2,  KEY_F3,  KEY_F4,
                                                          KEY_F5, KEY_F6,  KEY_F7,  KEY_F8,
                                                          KEY_F9, KEY_F10, KEY_F11, KEY_F12};
  for (std::size_t i = 0; i < letters.size(); ++i) {
    table[0x41 + i] = letters[i];
  }
  for (std::size_t i = 0; i < digits.size(); ++i) {
    table[0x30 + i] = digits[i];
    table[0x60 + i] = keypadDigits[i];
  }
  for (std::size_t i = 0; i < functionKeys.size(); ++i) {
    table[0x70 + i] = functionKeys[i];
  }
  table[0x08] = KEY_BACKSPACE;
  table[0x09] = KEY_TAB;
  table[0x0D] = KEY_ENTER;
  // The generic modifier codes stand for their left-hand key.
  table[0x10] = KEY_LEFTSHIFT;
  table[0x11] = KEY_LEFTCTRL;
  table[0x12] = KEY_LEFTALT;
  table[0x1B] = KEY_ESC;
  table[0x20] = KEY_SPACE;
  table[0x21] = KEY_PAGEUP;
  table[0x22] = KEY_PAGEDOWN;
  table[0x23] = KEY_END;
  table[0x24] = KEY_HOME;
  table[0x25] = KEY_LEFT;
  table[0x26] = KEY_UP;
  table[0x27] = KEY_RIGHT;
  table[0x28] = KEY_DOWN;
  table[0x2D] = KEY_INSERT;
  table[0x2E] = KEY_DELETE;
  table[0x6A] = KEY_KPASTERISK;
  table[0x6B] = KEY_KPPLUS;
  table[0x6D] = KEY_KPMINUS;
  table[0x6E] = KEY_KPDOT;
  table[0x6F] = KEY_KPSLASH;
  table[0xA0] = KEY_LEFTSHIFT;
  table[0xA1] = KEY_RIGHTSHIFT;
  table[0xA2] = KEY_LEFTCTRL;
  table[0xA3] = KEY_RIGHTCTRL;
  table[0xA4] = KEY_LEFTALT;
  table[0xA5] = KEY_RIGHTALT;
  // Punctuation keys, by their place on a US keyboard.
  table[0xBA] = KEY_SEMICOLON;
  table[0xBB] = KEY_EQUAL;
  table[0xBC] = KEY_COMMA;
  table[0xBD] = KEY_MINUS;
  table[0xBE] = KEY_DOT;
  table[0xBF] = KEY_SLASH;
  table[0xC0] = KEY_GRAVE;
  table[0xDB] = KEY_LEFTBRACE;
  table[0xDC] = KEY_BACKSLASH;
  table[0xDD] = KEY_RIGHTBRACE;
  table[0xDE] = KEY_APOSTROPHE;
  return table;
}

constexpr std::array<std::uint16_t, kVirtualKeyCount> kEvdevKeys = buildTable();

}  // namespace

std::uint16_t evdevKeyForVirtualKey(std::uint16_t virtualKey) {
  return virtualKey < kEvdevKeys.size() ? kEvdevKeys[virtualKey] : 0;
}

std::vector<std::uint16_t> evdevKeysOfTable() {
  std::vector<std::uint16_t> keys;
  for (const std::uint16_t key : kEvdevKeys) {
    if (key != 0 && std::find(keys.begin(), keys.end(), key) == keys.end()) {
      keys.push_back(key);
    }
  }
  return keys;
}
