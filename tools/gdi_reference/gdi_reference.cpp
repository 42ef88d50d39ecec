// Draws what the panel draws (its buttons' rounded rectangles, its texts in every height it uses)
// with GDI on a memory bitmap and prints where the pixels landed:
//   roundrect W H            then H rows: '#' outline, 'o' fill, '.' untouched
//   text HEIGHT CELL_WIDTH CELL_HEIGHT INK_LEFT INK_TOP INK_RIGHT INK_BOTTOM TEXT
// The cell is the rectangle the opaque background covered, the ink the bounding box of the
// glyphs' pixels at least half inked (right and bottom exclusive), both relative to the drawing
// origin.
#include "gdi_reference.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/win32/win32_canvas.h"
#include "platform/win32/win32_panel_fonts.h"

namespace {

using namespace gdi_reference;

struct TextProbe {
  int height;
  const char* text;
};

// The captions and texts of the panel, one or two per font height it uses.
constexpr TextProbe kTextProbes[] = {
    {16, "キャリブレーション"}, {16, "－"}, {17, "COM："}, {17, "0.000000"}, {17, "各センサ値："},
    {17, "・・・未接続"},       {30, "歩"}, {80, "0"},     {80, "1234567"},
};

constexpr Size kButtonSizes[] = {{20, 20}, {50, 20}};

class Bitmap {
 public:
  Bitmap() {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = kSize;
    info.bmiHeader.biHeight = -kSize;  // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    context_ = CreateCompatibleDC(nullptr);
    bitmap_ = CreateDIBSection(context_, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits_),
                               nullptr, 0);
    old_ = SelectObject(context_, bitmap_);
  }
  ~Bitmap() {
    SelectObject(context_, old_);
    DeleteObject(bitmap_);
    DeleteDC(context_);
  }
  Bitmap(const Bitmap&) = delete;
  Bitmap& operator=(const Bitmap&) = delete;

  HDC context() const { return context_; }
  void clear() {
    GdiFlush();
    std::fill(bits_, bits_ + kSize * kSize, 0u);
  }
  // As a COLORREF (0x00BBGGRR).
  Color at(int x, int y) const {
    const std::uint32_t pixel = bits_[y * kSize + x];  // 0x00RRGGBB in the DIB
    return ((pixel & 0xFF) << 16) | (pixel & 0xFF00) | ((pixel >> 16) & 0xFF);
  }

 private:
  HDC context_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
  std::uint32_t* bits_ = nullptr;
};

void printRoundRect(Bitmap& bitmap, PanelFontsWin32& fonts, Size size) {
  bitmap.clear();
  CanvasWin32 canvas(bitmap.context(), fonts);
  canvas.roundRect({0, 0, size.width, size.height}, kCorner, kFill, kOutline);
  GdiFlush();
  std::printf("roundrect %d %d\n", size.width, size.height);
  for (int y = 0; y < size.height; ++y) {
    std::string row;
    for (int x = 0; x < size.width; ++x) {
      const Color pixel = bitmap.at(x, y);
      row += pixel == kOutline ? '#' : pixel == kFill ? 'o' : '.';
    }
    std::printf("%s\n", row.c_str());
  }
}

void printText(Bitmap& bitmap, PanelFontsWin32& fonts, const TextProbe& probe) {
  bitmap.clear();
  CanvasWin32 canvas(bitmap.context(), fonts);
  const TextFont font{kFace, probe.height};
  canvas.drawText(kTextOrigin, font, probe.text, kInk, kCellBackground);
  GdiFlush();
  RECT cell{kSize, kSize, 0, 0};
  RECT ink{kSize, kSize, 0, 0};
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const Color pixel = bitmap.at(x, y);
      if (pixel == kUntouched) {
        continue;
      }
      cell = {std::min<LONG>(cell.left, x), std::min<LONG>(cell.top, y),
              std::max<LONG>(cell.right, x + 1), std::max<LONG>(cell.bottom, y + 1)};
      if (isInk(pixel)) {
        ink = {std::min<LONG>(ink.left, x), std::min<LONG>(ink.top, y),
               std::max<LONG>(ink.right, x + 1), std::max<LONG>(ink.bottom, y + 1)};
      }
    }
  }
  std::printf("text %d %ld %ld %ld %ld %ld %ld %s\n", probe.height, cell.right - cell.left,
              cell.bottom - cell.top, ink.left - kTextOrigin.x, ink.top - kTextOrigin.y,
              ink.right - kTextOrigin.x, ink.bottom - kTextOrigin.y, probe.text);
  if (cell.left != kTextOrigin.x || cell.top != kTextOrigin.y) {
    std::fprintf(stderr, "the cell of \"%s\" does not start at the origin\n", probe.text);
  }
}

}  // namespace

int main() {
  // Lines end in LF alone, as in the committed fixture.
  _setmode(_fileno(stdout), _O_BINARY);
  Bitmap bitmap;
  PanelFontsWin32 fonts;
  for (const Size size : kButtonSizes) {
    printRoundRect(bitmap, fonts, size);
  }
  for (const TextProbe& probe : kTextProbes) {
    printText(bitmap, fonts, probe);
  }
  return 0;
}
