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

  // The font whose ascent plus descent comes closest to `font.height` pixels (the Windows cell
  // height); null only when fontconfig has no font at all.
  XftFont* open(const TextFont& font);
  // Width in pixels of `text` (UTF-8): the advance of its last character's end.
  int textWidth(const TextFont& font, std::string_view text);

 private:
  Display* display_;
  int screen_;
  std::map<std::pair<std::string, int>, XftFont*> fonts_;
};
