#pragma once

#include <X11/Xft/Xft.h>

#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "platform/canvas.h"

// The Xft fonts of one display connection, opened once per face and cell height and kept until
// the connection closes. The panel's face is asked for by its Windows name; a fontconfig alias
// loaded from memory maps that name to the IPA proportional Gothic, whose metrics match.
class FontsX11 {
 public:
  FontsX11(Display* display, int screen);
  ~FontsX11();
  FontsX11(const FontsX11&) = delete;
  FontsX11& operator=(const FontsX11&) = delete;

  // A face at the size Windows gives a positive font height: the height is the cell, the
  // face's Windows ascent plus descent (its OS/2 table), scaled to a whole number of pixels per
  // em; the cell that results may be a pixel shorter than asked for, as on Windows.
  struct Opened {
    XftFont* font = nullptr;  // null only when fontconfig has no font at all
    int ascent = 0;           // from the cell's top to the baseline
    int cellHeight = 0;
  };
  const Opened& open(const TextFont& font);
  // Width in pixels of `text` (UTF-8): the advance of its last character's end.
  int textWidth(const TextFont& font, std::string_view text);

 private:
  Display* display_;
  int screen_;
  std::map<std::pair<std::string, int>, Opened> fonts_;
};
