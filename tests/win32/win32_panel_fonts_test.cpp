#include "platform/win32/win32_panel_fonts.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <string_view>

#include "panel/panel_layout.h"
#include "platform/win32/win32_text.h"

namespace {

// The button caption's height (ui_button.cpp).
constexpr int kCaptionHeight = 16;

// The width of `text` in `fonts`' face at the cell height it gives for `height`, in pixels.
int widthIn(PanelFontsWin32& fonts, int height, std::string_view text) {
  HDC screen = GetDC(nullptr);
  HGDIOBJ old = SelectObject(screen, fonts.font({{}, height}));
  const std::wstring wide = widenUtf8(text);
  SIZE extent{};
  GetTextExtentPoint32W(screen, wide.c_str(), static_cast<int>(wide.size()), &extent);
  SelectObject(screen, old);
  ReleaseDC(nullptr, screen);
  return extent.cx;
}

// The test prefix has the panel's face (as IPAPGothic, its metric twin), which is drawn as
// asked.
TEST(PanelFontsWin32, ThePanelsFaceWhereTheSystemHasIt) {
  PanelFontsWin32 fonts;
  EXPECT_EQ(fonts.face(), PanelFontsWin32::kPanelFace);
  for (const int height : {12, 16, 17, 30, 80}) {
    EXPECT_EQ(fonts.heightFor(height), height);
  }
}

// A system without the panel's face: the first substitute it has stands in (here IPAGothic,
// whose kana are a fifth wider than the panel face's), small enough that every Japanese caption
// and number that fits its box in the panel's face fits in the substitute. (IPAGothic is
// monospaced: its comma is half an em wide, twice the panel face's and the Windows UI faces'; the
// one-character captions of punctuation are left out.)
TEST(PanelFontsWin32, ASubstituteSizedSoThatEveryCaptionStillFitsItsBox) {
  constexpr std::wstring_view kSubstitutes[] = {L"No Such Face", L"IPAGothic", L"IPAPGothic"};
  PanelFontsWin32 substitute(L"No Such Panel Face", kSubstitutes);
  PanelFontsWin32 panel;
  EXPECT_EQ(substitute.face(), L"IPAGothic");
  EXPECT_LT(substitute.heightFor(17), 17);
  EXPECT_GE(substitute.heightFor(17), 12) << "no smaller than it must be";
  int checked = 0;
  for (const PanelWidget& widget : panelWidgets()) {
    if (widget.caption.size() < 2) {
      continue;
    }
    const int height = widget.isButton() ? kCaptionHeight : widget.size.height;
    const int room = widget.size.width - (widget.isButton() ? widget.textX : 0);
    if (widthIn(panel, height, widget.caption) > room) {
      continue;  // cut in the panel's face as well: a number's later decimals
    }
    ++checked;
    EXPECT_LE(widthIn(substitute, height, widget.caption), room) << widget.caption;
  }
  EXPECT_GT(checked, 20);
}

// No substitute on the system either: the system's own choice for the panel's face, fitted the
// same way.
TEST(PanelFontsWin32, WithNoSubstituteTheSystemsChoiceFitted) {
  constexpr std::wstring_view kSubstitutes[] = {L"No Such Face"};
  PanelFontsWin32 fonts(L"No Such Panel Face", kSubstitutes);
  PanelFontsWin32 panel;
  EXPECT_EQ(fonts.face(), L"No Such Panel Face");
  EXPECT_LE(widthIn(fonts, 17, "キャリブレーション"), widthIn(panel, 17, "キャリブレーション"));
}

}  // namespace
