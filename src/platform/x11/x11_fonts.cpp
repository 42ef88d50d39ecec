#include "platform/x11/x11_fonts.h"

#include <fontconfig/fontconfig.h>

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
  for (auto& [key, font] : fonts_) {
    if (font != nullptr) {
      XftFontClose(display_, font);
    }
  }
}

// Windows matches a positive font height against the cell (ascent + descent); a face's cell is
// usually a little taller than its pixel size, so the size is scaled down to fit.
XftFont* FontsX11::open(const TextFont& font) {
  const std::pair<std::string, int> key{std::string(font.face), font.height};
  if (const auto found = fonts_.find(key); found != fonts_.end()) {
    return found->second;
  }
  const int height = std::max(1, font.height);
  XftFont* opened = openAtPixelSize(display_, screen_, key.first, height);
  if (opened != nullptr && opened->ascent + opened->descent != height) {
    const double scaled = height * static_cast<double>(height) / (opened->ascent + opened->descent);
    if (XftFont* better =
            openAtPixelSize(display_, screen_, key.first, std::floor(scaled * 4) / 4)) {
      XftFontClose(display_, opened);
      opened = better;
    }
  }
  // A face that cannot be opened is remembered too, so it is reported once.
  if (opened == nullptr) {
    reportX11("no font for the face " + key.first);
  }
  fonts_.emplace(key, opened);
  return opened;
}

int FontsX11::textWidth(const TextFont& font, std::string_view text) {
  XftFont* opened = open(font);
  if (opened == nullptr || text.empty()) {
    return 0;
  }
  XGlyphInfo extents{};
  XftTextExtentsUtf8(display_, opened, reinterpret_cast<const FcChar8*>(text.data()),
                     static_cast<int>(text.size()), &extents);
  return extents.xOff;
}
