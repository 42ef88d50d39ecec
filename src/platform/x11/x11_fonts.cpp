#include "platform/x11/x11_fonts.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <cmath>
#include <mutex>

#include "platform/x11/x11_report.h"

namespace {

// The Windows face names of the panel, in both spellings, resolve to IPAPGothic.
constexpr char kFaceAlias[] = R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <match target="pattern">
    <test name="family"><string>MS PGothic</string></test>
    <edit name="family" mode="prepend" binding="same"><string>IPAPGothic</string></edit>
  </match>
  <match target="pattern">
    <test name="family"><string>ＭＳ Ｐゴシック</string></test>
    <edit name="family" mode="prepend" binding="same"><string>IPAPGothic</string></edit>
  </match>
</fontconfig>
)";

// The alias goes into the process's fontconfig configuration, which every connection shares.
void loadFaceAlias() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (FcInit() == FcFalse ||
        FcConfigParseAndLoadFromMemory(FcConfigGetCurrent(),
                                       reinterpret_cast<const FcChar8*>(kFaceAlias),
                                       FcTrue) == FcFalse) {
      reportX11("cannot load the font alias; text is drawn in the default face");
    }
  });
}

XftFont* openAtPixelSize(Display* display, int screen, const std::string& face, double pixels) {
  return XftFontOpen(display, screen, XFT_FAMILY, XftTypeString, face.c_str(), XFT_PIXEL_SIZE,
                     XftTypeDouble, pixels, nullptr);
}

// A face's cell as Windows measures it, in font units: ascent and descent from its OS/2 table,
// or from its horizontal header where it has none.
struct Cell {
  double ascent = 0;
  double descent = 0;
  double unitsPerEm = 0;
};

Cell cellOf(XftFont* font) {
  Cell cell;
  FT_Face face = XftLockFace(font);
  if (face == nullptr) {
    return cell;
  }
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  if (os2 != nullptr && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
    cell = {static_cast<double>(os2->usWinAscent), static_cast<double>(os2->usWinDescent),
            static_cast<double>(face->units_per_EM)};
  } else if (FT_IS_SCALABLE(face) && face->ascender - face->descender > 0) {
    cell = {static_cast<double>(face->ascender), static_cast<double>(-face->descender),
            static_cast<double>(face->units_per_EM)};
  }
  XftUnlockFace(font);
  return cell;
}

}  // namespace

FontsX11::FontsX11(Display* display, int screen) : display_(display), screen_(screen) {
  loadFaceAlias();
  // HACK (Xft 2.3, Xrender 0.9): fonts that Xft still caches when the connection closes are
  // freed from its close hook after Xrender forgot the connection, which leaves Xrender a stale
  // record that a later connection at the same address inherits. With no cache, closing a font
  // frees it at once.
  FcPattern* defaults = FcPatternCreate();
  FcPatternAddInteger(defaults, XFT_MAX_UNREF_FONTS, 0);
  XftDefaultSet(display_, defaults);
}

FontsX11::~FontsX11() {
  for (auto& [key, opened] : fonts_) {
    if (opened.font != nullptr) {
      XftFontClose(display_, opened.font);
    }
  }
}

// Windows scales the face so that its cell (Windows ascent plus descent, in font units) fills the
// height, rounds that to whole pixels per em, and rounds the ascent and the descent at that size
// each on its own. A face without a cell in its tables (a bitmap face) keeps the size asked for.
const FontsX11::Opened& FontsX11::open(const TextFont& font) {
  const std::pair<std::string, int> key{std::string(font.face), font.height};
  if (const auto found = fonts_.find(key); found != fonts_.end()) {
    return found->second;
  }
  const int height = std::max(1, font.height);
  Opened opened{openAtPixelSize(display_, screen_, key.first, height), 0, height};
  if (opened.font != nullptr) {
    opened.ascent = opened.font->ascent;
    const Cell cell = cellOf(opened.font);
    if (cell.unitsPerEm > 0) {
      const double em =
          std::max(1.0, std::round(height * cell.unitsPerEm / (cell.ascent + cell.descent)));
      if (XftFont* scaled = openAtPixelSize(display_, screen_, key.first, em)) {
        XftFontClose(display_, opened.font);
        opened.font = scaled;
        opened.ascent = static_cast<int>(std::lround(cell.ascent * em / cell.unitsPerEm));
        opened.cellHeight =
            opened.ascent + static_cast<int>(std::lround(cell.descent * em / cell.unitsPerEm));
      }
    }
  }
  // A face that cannot be opened is remembered too, so it is reported once.
  if (opened.font == nullptr) {
    reportX11("no font for the face " + key.first);
  }
  return fonts_.emplace(key, opened).first->second;
}

int FontsX11::textWidth(const TextFont& font, std::string_view text) {
  XftFont* opened = open(font).font;
  if (opened == nullptr || text.empty()) {
    return 0;
  }
  XGlyphInfo extents{};
  XftTextExtentsUtf8(display_, opened, reinterpret_cast<const FcChar8*>(text.data()),
                     static_cast<int>(text.size()), &extents);
  return extents.xOff;
}
