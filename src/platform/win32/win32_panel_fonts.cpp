#include "platform/win32/win32_panel_fonts.h"

namespace {

// The panel's tightest texts (long katakana, kanji, the six-decimal numbers), with their widths
// in the panel's face at a cell height of 100 pixels: the face and its metric twin IPAPGothic
// measure alike.
struct SampleText {
  std::wstring_view text;
  int widthAt100;
};
constexpr SampleText kSamples[] = {
    {L"キャリブレーション", 694}, {L"最大値リセット", 568},     {L"設定ファイル読込", 676},
    {L"-0.000000", 471},          {L"左側センサ平均値：", 768},
};

// The panel's fonts: the face's normal weight, the Japanese character set, and the pitch and
// family the panel has always asked for (the face name decides the match). A positive height
// matches the character cell height.
HFONT createFont(int height, const std::wstring& face) {
  return CreateFontW(height, 0, 0, 0, FW_DONTCARE, FALSE, FALSE, FALSE, SHIFTJIS_CHARSET,
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, PROOF_QUALITY,
                     FIXED_PITCH | FF_MODERN, face.c_str());
}

int CALLBACK noteFound(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  return 0;
}

bool systemHas(HDC screen, std::wstring_view face) {
  LOGFONTW wanted{};
  wanted.lfCharSet = DEFAULT_CHARSET;
  face.copy(wanted.lfFaceName, LF_FACESIZE - 1);
  bool found = false;
  EnumFontFamiliesExW(screen, &wanted, noteFound, reinterpret_cast<LPARAM>(&found), 0);
  return found;
}

// Whether every sample is as narrow in `face` at `height` as in the panel's face at `asked`.
bool samplesFit(HDC screen, const std::wstring& face, int height, int asked) {
  HFONT font = createFont(height, face);
  HGDIOBJ old = SelectObject(screen, font);
  bool fit = true;
  for (const SampleText& sample : kSamples) {
    SIZE extent{};
    GetTextExtentPoint32W(screen, sample.text.data(), static_cast<int>(sample.text.size()),
                          &extent);
    fit = fit && extent.cx * 100 <= sample.widthAt100 * asked;
  }
  SelectObject(screen, old);
  DeleteObject(font);
  return fit;
}

}  // namespace

PanelFontsWin32::PanelFontsWin32(std::wstring_view panelFace,
                                 std::span<const std::wstring_view> substitutes)
    : panelFace_(panelFace), substitutes_(substitutes) {}

PanelFontsWin32::~PanelFontsWin32() {
  for (const auto& [height, font] : fonts_) {
    DeleteObject(font);
  }
}

HFONT PanelFontsWin32::font(const TextFont& font) {
  const auto known = fonts_.find(font.height);
  if (known != fonts_.end()) {
    return known->second;
  }
  HFONT created = createFont(heightFor(font.height), face());
  fonts_.emplace(font.height, created);
  return created;
}

const std::wstring& PanelFontsWin32::face() {
  choose();
  return face_;
}

int PanelFontsWin32::heightFor(int height) {
  choose();
  if (!substituted_) {
    return height;
  }
  const auto known = heights_.find(height);
  if (known != heights_.end()) {
    return known->second;
  }
  HDC screen = GetDC(nullptr);
  int fitted = height;
  while (fitted > 1 && !samplesFit(screen, face_, fitted, height)) {
    --fitted;
  }
  ReleaseDC(nullptr, screen);
  heights_.emplace(height, fitted);
  return fitted;
}

void PanelFontsWin32::choose() {
  if (chosen_) {
    return;
  }
  chosen_ = true;
  HDC screen = GetDC(nullptr);
  face_ = panelFace_;
  if (!systemHas(screen, panelFace_)) {
    substituted_ = true;
    for (const std::wstring_view substitute : substitutes_) {
      if (systemHas(screen, substitute)) {
        face_ = substitute;
        break;
      }
    }
  }
  ReleaseDC(nullptr, screen);
}
