#pragma once

#include <array>
#include <cstdint>

// Windows virtual-key codes: the key codes the settings file holds and the Windows input records
// carry, on every system. Each names a key by its place on a US keyboard, not the character it
// types.
namespace virtual_key {

inline constexpr std::uint16_t kBackspace = 0x08;
inline constexpr std::uint16_t kTab = 0x09;
inline constexpr std::uint16_t kEnter = 0x0D;
inline constexpr std::uint16_t kShift = 0x10;
inline constexpr std::uint16_t kControl = 0x11;
inline constexpr std::uint16_t kAlt = 0x12;
inline constexpr std::uint16_t kPause = 0x13;
inline constexpr std::uint16_t kCapsLock = 0x14;
inline constexpr std::uint16_t kEscape = 0x1B;
inline constexpr std::uint16_t kSpace = 0x20;
inline constexpr std::uint16_t kPageUp = 0x21;
inline constexpr std::uint16_t kPageDown = 0x22;
inline constexpr std::uint16_t kEnd = 0x23;
inline constexpr std::uint16_t kHome = 0x24;
inline constexpr std::uint16_t kLeft = 0x25;
inline constexpr std::uint16_t kUp = 0x26;
inline constexpr std::uint16_t kRight = 0x27;
inline constexpr std::uint16_t kDown = 0x28;
inline constexpr std::uint16_t kInsert = 0x2D;
inline constexpr std::uint16_t kDelete = 0x2E;
inline constexpr std::uint16_t kDigit0 = 0x30;
inline constexpr std::uint16_t kDigit1 = 0x31;
inline constexpr std::uint16_t kDigit2 = 0x32;
inline constexpr std::uint16_t kDigit3 = 0x33;
inline constexpr std::uint16_t kDigit4 = 0x34;
inline constexpr std::uint16_t kDigit5 = 0x35;
inline constexpr std::uint16_t kDigit6 = 0x36;
inline constexpr std::uint16_t kDigit7 = 0x37;
inline constexpr std::uint16_t kDigit8 = 0x38;
inline constexpr std::uint16_t kDigit9 = 0x39;
inline constexpr std::uint16_t kA = 0x41;
inline constexpr std::uint16_t kB = 0x42;
inline constexpr std::uint16_t kC = 0x43;
inline constexpr std::uint16_t kD = 0x44;
inline constexpr std::uint16_t kE = 0x45;
inline constexpr std::uint16_t kF = 0x46;
inline constexpr std::uint16_t kG = 0x47;
inline constexpr std::uint16_t kH = 0x48;
inline constexpr std::uint16_t kI = 0x49;
inline constexpr std::uint16_t kJ = 0x4A;
inline constexpr std::uint16_t kK = 0x4B;
inline constexpr std::uint16_t kL = 0x4C;
inline constexpr std::uint16_t kM = 0x4D;
inline constexpr std::uint16_t kN = 0x4E;
inline constexpr std::uint16_t kO = 0x4F;
inline constexpr std::uint16_t kP = 0x50;
inline constexpr std::uint16_t kQ = 0x51;
inline constexpr std::uint16_t kR = 0x52;
inline constexpr std::uint16_t kS = 0x53;
inline constexpr std::uint16_t kT = 0x54;
inline constexpr std::uint16_t kU = 0x55;
inline constexpr std::uint16_t kV = 0x56;
inline constexpr std::uint16_t kW = 0x57;
inline constexpr std::uint16_t kX = 0x58;
inline constexpr std::uint16_t kY = 0x59;
inline constexpr std::uint16_t kZ = 0x5A;
inline constexpr std::uint16_t kNumpad0 = 0x60;
inline constexpr std::uint16_t kNumpad1 = 0x61;
inline constexpr std::uint16_t kNumpad2 = 0x62;
inline constexpr std::uint16_t kNumpad3 = 0x63;
inline constexpr std::uint16_t kNumpad4 = 0x64;
inline constexpr std::uint16_t kNumpad5 = 0x65;
inline constexpr std::uint16_t kNumpad6 = 0x66;
inline constexpr std::uint16_t kNumpad7 = 0x67;
inline constexpr std::uint16_t kNumpad8 = 0x68;
inline constexpr std::uint16_t kNumpad9 = 0x69;
inline constexpr std::uint16_t kNumpadMultiply = 0x6A;
inline constexpr std::uint16_t kNumpadAdd = 0x6B;
inline constexpr std::uint16_t kNumpadSubtract = 0x6D;
inline constexpr std::uint16_t kNumpadDecimal = 0x6E;
inline constexpr std::uint16_t kNumpadDivide = 0x6F;
inline constexpr std::uint16_t kF1 = 0x70;
inline constexpr std::uint16_t kF2 = 0x71;
inline constexpr std::uint16_t kF3 = 0x72;
inline constexpr std::uint16_t kF4 = 0x73;
inline constexpr std::uint16_t kF5 = 0x74;
inline constexpr std::uint16_t kF6 = 0x75;
inline constexpr std::uint16_t kF7 = 0x76;
inline constexpr std::uint16_t kF8 = 0x77;
inline constexpr std::uint16_t kF9 = 0x78;
inline constexpr std::uint16_t kF10 = 0x79;
inline constexpr std::uint16_t kF11 = 0x7A;
inline constexpr std::uint16_t kF12 = 0x7B;
inline constexpr std::uint16_t kLeftShift = 0xA0;
inline constexpr std::uint16_t kRightShift = 0xA1;
inline constexpr std::uint16_t kLeftControl = 0xA2;
inline constexpr std::uint16_t kRightControl = 0xA3;
inline constexpr std::uint16_t kLeftAlt = 0xA4;
inline constexpr std::uint16_t kRightAlt = 0xA5;
inline constexpr std::uint16_t kSemicolon = 0xBA;
inline constexpr std::uint16_t kEquals = 0xBB;
inline constexpr std::uint16_t kComma = 0xBC;
inline constexpr std::uint16_t kMinus = 0xBD;
inline constexpr std::uint16_t kPeriod = 0xBE;
inline constexpr std::uint16_t kSlash = 0xBF;
inline constexpr std::uint16_t kGrave = 0xC0;
inline constexpr std::uint16_t kLeftBracket = 0xDB;
inline constexpr std::uint16_t kBackslash = 0xDC;
inline constexpr std::uint16_t kRightBracket = 0xDD;
inline constexpr std::uint16_t kApostrophe = 0xDE;

}  // namespace virtual_key

// Pause and Caps Lock are only read from the keyboard, never pressed, so they have no row below.

// One key the program can press, in each system's terms. The X keysym (X11/keysym.h) is the
// key's unshifted symbol on a US layout; the evdev code (linux/input-event-codes.h) names the
// key by its place, as the virtual-key code does. Both are plain numbers here so that code
// without those headers can read the table; a test checks them against the headers.
struct VirtualKeyRow {
  std::uint16_t virtualKey = 0;
  std::uint32_t keysym = 0;
  std::uint16_t evdevCode = 0;
  const char* name = "";  // as the user knows the key, UTF-8
};

// Every key the program presses for the user. The generic modifier codes come before the
// left-hand ones they stand for, so a lookup by keysym or evdev code finds the generic code.
inline constexpr std::array kVirtualKeyTable = std::to_array<VirtualKeyRow>({
    {virtual_key::kBackspace, 0xFF08, 14, "Backspace"},
    {virtual_key::kTab, 0xFF09, 15, "Tab"},
    {virtual_key::kEnter, 0xFF0D, 28, "Enter"},
    {virtual_key::kShift, 0xFFE1, 42, "Shift"},
    {virtual_key::kControl, 0xFFE3, 29, "Ctrl"},
    {virtual_key::kAlt, 0xFFE9, 56, "Alt"},
    {virtual_key::kEscape, 0xFF1B, 1, "Esc"},
    {virtual_key::kSpace, 0x0020, 57, "Space"},
    {virtual_key::kPageUp, 0xFF55, 104, "Page Up"},
    {virtual_key::kPageDown, 0xFF56, 109, "Page Down"},
    {virtual_key::kEnd, 0xFF57, 107, "End"},
    {virtual_key::kHome, 0xFF50, 102, "Home"},
    {virtual_key::kLeft, 0xFF51, 105, "←"},
    {virtual_key::kUp, 0xFF52, 103, "↑"},
    {virtual_key::kRight, 0xFF53, 106, "→"},
    {virtual_key::kDown, 0xFF54, 108, "↓"},
    {virtual_key::kInsert, 0xFF63, 110, "Insert"},
    {virtual_key::kDelete, 0xFFFF, 111, "Delete"},
    {virtual_key::kDigit0, 0x0030, 11, "0"},
    {virtual_key::kDigit1, 0x0031, 2, "1"},
    {virtual_key::kDigit2, 0x0032, 3, "2"},
    {virtual_key::kDigit3, 0x0033, 4, "3"},
    {virtual_key::kDigit4, 0x0034, 5, "4"},
    {virtual_key::kDigit5, 0x0035, 6, "5"},
    {virtual_key::kDigit6, 0x0036, 7, "6"},
    {virtual_key::kDigit7, 0x0037, 8, "7"},
    {virtual_key::kDigit8, 0x0038, 9, "8"},
    {virtual_key::kDigit9, 0x0039, 10, "9"},
    {virtual_key::kA, 0x0061, 30, "A"},
    {virtual_key::kB, 0x0062, 48, "B"},
    {virtual_key::kC, 0x0063, 46, "C"},
    {virtual_key::kD, 0x0064, 32, "D"},
    {virtual_key::kE, 0x0065, 18, "E"},
    {virtual_key::kF, 0x0066, 33, "F"},
    {virtual_key::kG, 0x0067, 34, "G"},
    {virtual_key::kH, 0x0068, 35, "H"},
    {virtual_key::kI, 0x0069, 23, "I"},
    {virtual_key::kJ, 0x006A, 36, "J"},
    {virtual_key::kK, 0x006B, 37, "K"},
    {virtual_key::kL, 0x006C, 38, "L"},
    {virtual_key::kM, 0x006D, 50, "M"},
    {virtual_key::kN, 0x006E, 49, "N"},
    {virtual_key::kO, 0x006F, 24, "O"},
    {virtual_key::kP, 0x0070, 25, "P"},
    {virtual_key::kQ, 0x0071, 16, "Q"},
    {virtual_key::kR, 0x0072, 19, "R"},
    {virtual_key::kS, 0x0073, 31, "S"},
    {virtual_key::kT, 0x0074, 20, "T"},
    {virtual_key::kU, 0x0075, 22, "U"},
    {virtual_key::kV, 0x0076, 47, "V"},
    {virtual_key::kW, 0x0077, 17, "W"},
    {virtual_key::kX, 0x0078, 45, "X"},
    {virtual_key::kY, 0x0079, 21, "Y"},
    {virtual_key::kZ, 0x007A, 44, "Z"},
    {virtual_key::kNumpad0, 0xFFB0, 82, "Num 0"},
    {virtual_key::kNumpad1, 0xFFB1, 79, "Num 1"},
    {virtual_key::kNumpad2, 0xFFB2, 80, "Num 2"},
    {virtual_key::kNumpad3, 0xFFB3, 81, "Num 3"},
    {virtual_key::kNumpad4, 0xFFB4, 75, "Num 4"},
    {virtual_key::kNumpad5, 0xFFB5, 76, "Num 5"},
    {virtual_key::kNumpad6, 0xFFB6, 77, "Num 6"},
    {virtual_key::kNumpad7, 0xFFB7, 71, "Num 7"},
    {virtual_key::kNumpad8, 0xFFB8, 72, "Num 8"},
    {virtual_key::kNumpad9, 0xFFB9, 73, "Num 9"},
    {virtual_key::kNumpadMultiply, 0xFFAA, 55, "Num *"},
    {virtual_key::kNumpadAdd, 0xFFAB, 78, "Num +"},
    {virtual_key::kNumpadSubtract, 0xFFAD, 74, "Num -"},
    {virtual_key::kNumpadDecimal, 0xFFAE, 83, "Num ."},
    {virtual_key::kNumpadDivide, 0xFFAF, 98, "Num /"},
    {virtual_key::kF1, 0xFFBE, 59, "F1"},
    {virtual_key::kF2, 0xFFBF, 60, "F2"},
    {virtual_key::kF3, 0xFFC0, 61, "F3"},
    {virtual_key::kF4, 0xFFC1, 62, "F4"},
    {virtual_key::kF5, 0xFFC2, 63, "F5"},
    {virtual_key::kF6, 0xFFC3, 64, "F6"},
    {virtual_key::kF7, 0xFFC4, 65, "F7"},
    {virtual_key::kF8, 0xFFC5, 66, "F8"},
    {virtual_key::kF9, 0xFFC6, 67, "F9"},
    {virtual_key::kF10, 0xFFC7, 68, "F10"},
    {virtual_key::kF11, 0xFFC8, 87, "F11"},
    {virtual_key::kF12, 0xFFC9, 88, "F12"},
    {virtual_key::kLeftShift, 0xFFE1, 42, "Left Shift"},
    {virtual_key::kRightShift, 0xFFE2, 54, "Right Shift"},
    {virtual_key::kLeftControl, 0xFFE3, 29, "Left Ctrl"},
    {virtual_key::kRightControl, 0xFFE4, 97, "Right Ctrl"},
    {virtual_key::kLeftAlt, 0xFFE9, 56, "Left Alt"},
    {virtual_key::kRightAlt, 0xFFEA, 100, "Right Alt"},
    {virtual_key::kSemicolon, 0x003B, 39, ";"},
    {virtual_key::kEquals, 0x003D, 13, "="},
    {virtual_key::kComma, 0x002C, 51, ","},
    {virtual_key::kMinus, 0x002D, 12, "-"},
    {virtual_key::kPeriod, 0x002E, 52, "."},
    {virtual_key::kSlash, 0x002F, 53, "/"},
    {virtual_key::kGrave, 0x0060, 41, "`"},
    {virtual_key::kLeftBracket, 0x005B, 26, "["},
    {virtual_key::kBackslash, 0x005C, 43, "\\"},
    {virtual_key::kRightBracket, 0x005D, 27, "]"},
    {virtual_key::kApostrophe, 0x0027, 40, "'"},
});

// The row of a virtual key, or null for a code the table does not know.
constexpr const VirtualKeyRow* findVirtualKey(std::uint16_t virtualKey) {
  for (const VirtualKeyRow& row : kVirtualKeyTable) {
    if (row.virtualKey == virtualKey) {
      return &row;
    }
  }
  return nullptr;
}
