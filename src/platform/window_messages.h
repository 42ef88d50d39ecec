#pragma once

#include <cstdint>

#include "platform/window_system.h"

// Message identifiers, show commands, size types, styles and key codes, with the numeric values
// the Windows API gives them, so the toolkit's message table is the same on every backend.

inline constexpr std::uint32_t kMessageCreate = 0x0001;
inline constexpr std::uint32_t kMessageDestroy = 0x0002;
inline constexpr std::uint32_t kMessageMove = 0x0003;
inline constexpr std::uint32_t kMessageSize = 0x0005;
inline constexpr std::uint32_t kMessageActivate = 0x0006;
inline constexpr std::uint32_t kMessagePaint = 0x000F;
inline constexpr std::uint32_t kMessageClose = 0x0010;
inline constexpr std::uint32_t kMessageQuit = 0x0012;
inline constexpr std::uint32_t kMessageActivateApp = 0x001C;
inline constexpr std::uint32_t kMessageMouseActivate = 0x0021;
inline constexpr std::uint32_t kMessageNotify = 0x004E;
inline constexpr std::uint32_t kMessageKeyDown = 0x0100;
inline constexpr std::uint32_t kMessageKeyUp = 0x0101;
inline constexpr std::uint32_t kMessageChar = 0x0102;
inline constexpr std::uint32_t kMessageCommand = 0x0111;
inline constexpr std::uint32_t kMessageEnterIdle = 0x0121;
inline constexpr std::uint32_t kMessageMouseMove = 0x0200;
inline constexpr std::uint32_t kMessageLeftButtonDown = 0x0201;
inline constexpr std::uint32_t kMessageLeftButtonUp = 0x0202;
inline constexpr std::uint32_t kMessageLeftButtonDoubleClick = 0x0203;
inline constexpr std::uint32_t kMessageRightButtonDown = 0x0204;
inline constexpr std::uint32_t kMessageRightButtonUp = 0x0205;
inline constexpr std::uint32_t kMessageMouseWheel = 0x020A;
inline constexpr std::uint32_t kMessageUser = 0x0400;
// The tray icon reports clicks to its window with this message (user message 21).
inline constexpr std::uint32_t kMessageTrayNotify = kMessageUser + 21;

// Show commands for WindowSystem::showWindow.
inline constexpr int kShowHide = 0;
inline constexpr int kShowShow = 5;

// Size types: the wParam of kMessageSize. Its lParam packs the client width and height.
inline constexpr WParam kSizeRestored = 0;
inline constexpr WParam kSizeMinimized = 1;

// Button flags in the wParam of the pointer messages: the buttons held after the event.
inline constexpr WParam kMouseKeyLeft = 0x0001;
inline constexpr WParam kMouseKeyRight = 0x0002;

// Window styles. A top-level window with a caption gets a fixed frame around its client area.
inline constexpr std::uint32_t kStyleChild = 0x40000000;
inline constexpr std::uint32_t kStyleVisible = 0x10000000;
inline constexpr std::uint32_t kStyleClipSiblings = 0x04000000;
inline constexpr std::uint32_t kStyleClipChildren = 0x02000000;
inline constexpr std::uint32_t kStyleCaption = 0x00C00000;
inline constexpr std::uint32_t kStyleSystemMenu = 0x00080000;
inline constexpr std::uint32_t kStyleMinimizeBox = 0x00020000;

// The standard arrow cursor, as a class cursor identifier.
inline constexpr int kCursorArrow = 32512;

// Packs two 16-bit halves into a message parameter: `low` in bits 0-15, `high` in bits 16-31.
// Values outside 16 bits keep only their low 16 bits, so -5 becomes 0xFFFB; the 32-bit result
// is zero-extended, never sign-extended.
constexpr LParam packWords(int low, int high) {
  return static_cast<LParam>(static_cast<std::uint32_t>(low & 0xFFFF) |
                             (static_cast<std::uint32_t>(high & 0xFFFF) << 16));
}

// The low and the high 16 bits of a message parameter, as unsigned values 0 to 65535.
constexpr std::uint32_t lowWord(std::uintptr_t value) {
  return value & 0xFFFF;
}
constexpr std::uint32_t highWord(std::uintptr_t value) {
  return (value >> 16) & 0xFFFF;
}
