#pragma once

#include <algorithm>
#include <cstdint>

// Pixel geometry shared by the window system and the canvas. Which space a value lives in (screen,
// a window's client area, a drawing surface) is stated where it crosses an interface.

struct Point {
  int x = 0;
  int y = 0;

  friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
  int width = 0;
  int height = 0;

  friend bool operator==(const Size&, const Size&) = default;
};

// Right and bottom are exclusive: {0, 0, 20, 20} covers 20 x 20 pixels.
struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  int width() const { return right - left; }
  int height() const { return bottom - top; }
  bool empty() const { return right <= left || bottom <= top; }
  bool contains(Point p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
  Rect offset(Point by) const { return {left + by.x, top + by.y, right + by.x, bottom + by.y}; }
  Rect intersect(const Rect& other) const {
    Rect r{std::max(left, other.left), std::max(top, other.top), std::min(right, other.right),
           std::min(bottom, other.bottom)};
    return r.empty() ? Rect{} : r;
  }

  friend bool operator==(const Rect&, const Rect&) = default;
};

// A colour as 0x00BBGGRR: red in the low byte (0x191919 is RGB 25, 25, 25; 0xFFFF00 is cyan).
using Color = std::uint32_t;
