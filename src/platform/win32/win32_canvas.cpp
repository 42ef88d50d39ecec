#include "platform/win32/win32_canvas.h"

#include <string>

#include "platform/win32/win32_panel_fonts.h"
#include "platform/win32/win32_text.h"

namespace {

RECT toRect(const Rect& rect) {
  return {rect.left, rect.top, rect.right, rect.bottom};
}

}  // namespace

void CanvasWin32::fillRect(const Rect& rect, Color color) {
  const RECT area = toRect(rect);
  HBRUSH brush = CreateSolidBrush(color);
  FillRect(deviceContext_, &area, brush);
  DeleteObject(brush);
}

void CanvasWin32::roundRect(const Rect& rect, Size corner, Color fill, Color outline) {
  HBRUSH brush = CreateSolidBrush(fill);
  HGDIOBJ oldBrush = SelectObject(deviceContext_, brush);
  // The stock pen whose colour the context holds: one pixel wide, nothing to create or delete.
  HGDIOBJ oldPen = SelectObject(deviceContext_, GetStockObject(DC_PEN));
  const COLORREF oldPenColor = SetDCPenColor(deviceContext_, outline);
  RoundRect(deviceContext_, rect.left, rect.top, rect.right, rect.bottom, corner.width,
            corner.height);
  SetDCPenColor(deviceContext_, oldPenColor);
  SelectObject(deviceContext_, oldPen);
  SelectObject(deviceContext_, oldBrush);
  DeleteObject(brush);
}

void CanvasWin32::drawText(Point origin, const TextFont& font, std::string_view text,
                           Color textColor, Color background) {
  if (text.empty()) {
    return;
  }
  const std::wstring wide = widenUtf8(text);
  useFont(font);
  SetBkMode(deviceContext_, OPAQUE);
  SetBkColor(deviceContext_, background);
  SetTextColor(deviceContext_, textColor);
  TextOutW(deviceContext_, origin.x, origin.y, wide.c_str(), static_cast<int>(wide.size()));
}

int CanvasWin32::textWidth(const TextFont& font, std::string_view text) {
  if (text.empty()) {
    return 0;
  }
  const std::wstring wide = widenUtf8(text);
  useFont(font);
  SIZE extent{};
  GetTextExtentPoint32W(deviceContext_, wide.c_str(), static_cast<int>(wide.size()), &extent);
  return extent.cx;
}

// A selection is no small thing: the system looks the font up again (and Wine's X11 driver
// reads the X resources for its smoothing). Our windows keep their own device context, so the
// font of the last paint is usually still the one wanted.
void CanvasWin32::useFont(const TextFont& font) {
  HFONT wanted = fonts_.font(font);
  if (GetCurrentObject(deviceContext_, OBJ_FONT) != wanted) {
    SelectObject(deviceContext_, wanted);
  }
}
