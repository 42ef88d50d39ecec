#include "platform/x11/x11_key_table.h"

#include <X11/keysym.h>

#include <array>

namespace {

constexpr std::size_t kVirtualKeyCount = 256;

constexpr std::array<KeySym, kVirtualKeyCount> buildTable() {
  std::array<KeySym, kVirtualKeyCount> table{};
  for (std::size_t i = 0; i < 26; ++i) {
    table[0x41 + i] = XK_a + i;
  }
  for (std::size_t i = 0; i < 10; ++i) {
    table[0x30 + i] = XK_0 + i;
    table[0x60 + i] = XK_KP_0 + i;
  }
  for (std::size_t i = 0; i < 12; ++i) {
    table[0x70 + i] = XK_F1 + i;
  }
  table[0x08] = XK_BackSpace;
  table[0x09] = XK_Tab;
  table[0x0D] = XK_Return;
  // The generic modifier codes stand for their left-hand key.
  table[0x10] = XK_Shift_L;
  table[0x11] = XK_Control_L;
  table[0x12] = XK_Alt_L;
  table[0x1B] = XK_Escape;
  table[0x20] = XK_space;
  table[0x21] = XK_Prior;
  table[0x22] = XK_Next;
  table[0x23] = XK_End;
  table[0x24] = XK_Home;
  table[0x25] = XK_Left;
  table[0x26] = XK_Up;
  table[0x27] = XK_Right;
  table[0x28] = XK_Down;
  table[0x2D] = XK_Insert;
  table[0x2E] = XK_Delete;
  table[0x6A] = XK_KP_Multiply;
  table[0x6B] = XK_KP_Add;
  table[0x6D] = XK_KP_Subtract;
  table[0x6E] = XK_KP_Decimal;
  table[0x6F] = XK_KP_Divide;
  table[0xA0] = XK_Shift_L;
  table[0xA1] = XK_Shift_R;
  table[0xA2] = XK_Control_L;
  table[0xA3] = XK_Control_R;
  table[0xA4] = XK_Alt_L;
  table[0xA5] = XK_Alt_R;
  // Punctuation keys, by their place on a US keyboard.
  table[0xBA] = XK_semicolon;
  table[0xBB] = XK_equal;
  table[0xBC] = XK_comma;
  table[0xBD] = XK_minus;
  table[0xBE] = XK_period;
  table[0xBF] = XK_slash;
  table[0xC0] = XK_grave;
  table[0xDB] = XK_bracketleft;
  table[0xDC] = XK_backslash;
  table[0xDD] = XK_bracketright;
  table[0xDE] = XK_apostrophe;
  return table;
}

constexpr std::array<KeySym, kVirtualKeyCount> kKeysyms = buildTable();

}  // namespace

KeySym keysymForVirtualKey(std::uint16_t virtualKey) {
  return virtualKey < kKeysyms.size() ? kKeysyms[virtualKey] : NoSymbol;
}
