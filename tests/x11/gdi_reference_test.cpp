// The Linux drawing of the panel's shapes and texts against the geometry GDI gives them
// (fixtures/gdi_reference.txt, printed by the Windows build's gdi-reference under Wine).
#include "gdi_reference.h"

#include <X11/Xutil.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/x11/x11_painter.h"
#include "x11_server.h"

namespace {

using namespace gdi_reference;

// The font height of the buttons' captions and of most texts is at most this.
constexpr int kWidgetHeight = 17;

struct RoundRectReference {
  Size size;
  std::vector<std::string> rows;
};

struct Box {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

struct TextReference {
  int height = 0;
  Size cell;
  Box ink;
  std::string text;
};

struct Reference {
  std::vector<RoundRectReference> roundRects;
  std::vector<TextReference> texts;
};

Reference readReference() {
  Reference reference;
  std::ifstream in(VELTRAD_GDI_REFERENCE);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string kind;
    words >> kind;
    if (kind == "roundrect") {
      RoundRectReference shape;
      words >> shape.size.width >> shape.size.height;
      for (int row = 0; row < shape.size.height && std::getline(in, line); ++row) {
        shape.rows.push_back(line);
      }
      reference.roundRects.push_back(shape);
    } else if (kind == "text") {
      TextReference text;
      words >> text.height >> text.cell.width >> text.cell.height >> text.ink.left >>
          text.ink.top >> text.ink.right >> text.ink.bottom;
      words.get();
      std::getline(words, text.text);
      reference.texts.push_back(text);
    }
  }
  return reference;
}

// A pixmap painted through the backend's painter and read back pixel by pixel.
class Drawing {
 public:
  explicit Drawing(DisplayX11& display)
      : display_(display),
        pixmap_(XCreatePixmap(
            display.connection(), display.root(), kSize, kSize,
            static_cast<unsigned>(DefaultDepth(display.connection(), display.screen())))),
        painter_(std::make_unique<PainterX11>(display, pixmap_)) {
    painter().fillRect(kAll, kAll, kUntouched);
  }
  ~Drawing() {
    painter_.reset();
    XFreePixmap(display_.connection(), pixmap_);
  }
  Drawing(const Drawing&) = delete;
  Drawing& operator=(const Drawing&) = delete;

  PainterX11& painter() { return *painter_; }

  // Reads the pixels back, as colours 0x00BBGGRR.
  std::vector<Color> pixels() {
    XImage* image =
        XGetImage(display_.connection(), pixmap_, 0, 0, kSize, kSize, AllPlanes, ZPixmap);
    std::vector<Color> colors;
    for (int y = 0; y < kSize; ++y) {
      for (int x = 0; x < kSize; ++x) {
        const unsigned long pixel = XGetPixel(image, x, y);
        colors.push_back(((pixel >> 16) & 0xFF) | (pixel & 0xFF00) | ((pixel & 0xFF) << 16));
      }
    }
    XDestroyImage(image);
    return colors;
  }

  static constexpr Rect kAll{0, 0, kSize, kSize};

 private:
  DisplayX11& display_;
  Pixmap pixmap_;
  std::unique_ptr<PainterX11> painter_;
};

using GdiReferenceTest = X11Test;

TEST_F(GdiReferenceTest, ButtonsCoverThePixelsGdiCovers) {
  const Reference reference = readReference();
  ASSERT_FALSE(reference.roundRects.empty());
  for (const RoundRectReference& shape : reference.roundRects) {
    Drawing drawing(*display);
    drawing.painter().roundRect(Drawing::kAll, {0, 0, shape.size.width, shape.size.height}, kCorner,
                                kFill, kOutline);
    const std::vector<Color> pixels = drawing.pixels();
    std::vector<std::string> rows;
    for (int y = 0; y < shape.size.height; ++y) {
      std::string row;
      for (int x = 0; x < shape.size.width; ++x) {
        const Color pixel = pixels[static_cast<std::size_t>(y * kSize + x)];
        row += pixel == kOutline ? '#' : pixel == kFill ? 'o' : pixel == kUntouched ? '.' : '?';
      }
      rows.push_back(row);
    }
    EXPECT_EQ(rows, shape.rows) << shape.size.width << " x " << shape.size.height;
  }
}

// The cell (the opaque background) lands where GDI puts it, exactly. So do the rows of the
// glyphs' ink in the widgets' small sizes, where both rasterisers hint the glyphs to the same
// rows; elsewhere the ink may differ by a pixel each way, as two rasterisers' antialiasing does.
TEST_F(GdiReferenceTest, TextCellsAndInkLandWhereGdiPutsThem) {
  const Reference reference = readReference();
  ASSERT_FALSE(reference.texts.empty());
  for (const TextReference& text : reference.texts) {
    SCOPED_TRACE(std::to_string(text.height) + " px \"" + text.text + "\"");
    Drawing drawing(*display);
    drawing.painter().drawText(Drawing::kAll, kTextOrigin, {kFace, text.height}, text.text, kInk,
                               kCellBackground);
    const std::vector<Color> pixels = drawing.pixels();
    Box cell{kSize, kSize, 0, 0};
    Box ink{kSize, kSize, 0, 0};
    for (int y = 0; y < kSize; ++y) {
      for (int x = 0; x < kSize; ++x) {
        const Color pixel = pixels[static_cast<std::size_t>(y * kSize + x)];
        const auto grow = [x, y](Box& box) {
          box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
                 std::max(box.bottom, y + 1)};
        };
        if (pixel != kUntouched) {
          grow(cell);
        }
        if (isInk(pixel)) {
          grow(ink);
        }
      }
    }
    EXPECT_EQ(cell.left, kTextOrigin.x);
    EXPECT_EQ(cell.top, kTextOrigin.y);
    EXPECT_EQ(cell.right - cell.left, text.cell.width);
    EXPECT_EQ(cell.bottom - cell.top, text.cell.height);
    const int rowTolerance = text.height <= kWidgetHeight ? 0 : 1;
    EXPECT_NEAR(ink.left - kTextOrigin.x, text.ink.left, 1);
    EXPECT_NEAR(ink.top - kTextOrigin.y, text.ink.top, rowTolerance);
    EXPECT_NEAR(ink.right - kTextOrigin.x, text.ink.right, 1);
    EXPECT_NEAR(ink.bottom - kTextOrigin.y, text.ink.bottom, rowTolerance);
  }
}

}  // namespace
