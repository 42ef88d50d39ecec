#pragma once

#include "platform/geometry.h"

// How gdi-reference draws, shared with the test that draws the same on Linux: colours that tell
// every pixel's cover apart, on a square bitmap, with texts drawn from one origin.
namespace gdi_reference {

inline constexpr Color kUntouched = 0x000000;
inline constexpr Color kFill = 0x000096;
inline constexpr Color kOutline = 0x00FF00;
inline constexpr Color kCellBackground = 0xFF0000;
inline constexpr Color kInk = 0xFFFFFF;
inline constexpr int kSize = 400;
inline constexpr Point kTextOrigin{100, 100};
inline constexpr const char* kFace = "ＭＳ Ｐゴシック";
inline constexpr Size kCorner{9, 9};

// Antialiased edges blend the ink into the cell: only pixels at least half inked count.
inline bool isInk(Color pixel) {
  return pixel != kUntouched && pixel != kCellBackground && (pixel & 0xFF) >= 0x80;
}

}  // namespace gdi_reference
