#pragma once

#include <windows.h>

#include <map>
#include <span>
#include <string>
#include <string_view>

#include "platform/canvas.h"

// The fonts the panel draws in. The panel is laid out for its own face ("ＭＳ Ｐゴシック"), which
// Windows other than Japanese lacks unless the Japanese supplemental fonts are added. Then the
// first Japanese UI face of kSubstituteFaces that the system has stands in (the system's own
// choice when it has none), at the largest height up to the asked one at which the panel's
// tightest texts are no wider than in the panel's face: every label that fits its box in the
// panel's face fits in the substitute. Main thread only; the choice is made on first use.
class PanelFontsWin32 {
 public:
  static constexpr std::wstring_view kPanelFace = L"ＭＳ Ｐゴシック";
  static constexpr std::wstring_view kSubstituteFaces[] = {L"Yu Gothic UI", L"Meiryo UI",
                                                           L"MS UI Gothic"};

  // `panelFace` and `substitutes` other than the defaults are for tests.
  explicit PanelFontsWin32(std::wstring_view panelFace = kPanelFace,
                           std::span<const std::wstring_view> substitutes = kSubstituteFaces);
  ~PanelFontsWin32();
  PanelFontsWin32(const PanelFontsWin32&) = delete;
  PanelFontsWin32& operator=(const PanelFontsWin32&) = delete;

  // The font for `font` (the panel's face, whatever its name there; its cell height in pixels),
  // made on its first use and kept until this object ends: the panel draws in a handful of
  // heights, and a font that stays selected in a window's own device context needs no new
  // selection at its next paint.
  HFONT font(const TextFont& font);

  // The face the panel is drawn in, and the cell height it gets for `height`.
  const std::wstring& face();
  int heightFor(int height);

 private:
  void choose();

  std::wstring panelFace_;
  std::span<const std::wstring_view> substitutes_;
  bool chosen_ = false;
  bool substituted_ = false;
  std::wstring face_;
  std::map<int, int> heights_;  // asked cell height -> the substitute's, in pixels
  std::map<int, HFONT> fonts_;  // by asked cell height
};
