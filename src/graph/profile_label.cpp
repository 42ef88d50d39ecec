#include "graph/profile_label.h"

#include <string>

#include "graph/graph_painter.h"
#include "ui/ui_sub_window.h"

namespace {

constexpr TextFont kLabelFont{UI_SubWindow::kFontFace, kGraphFontHeight};
// The label's top and its distance from the right edge, in pixels: on the status row.
constexpr int kTop = 6;
constexpr int kRightMargin = 8;

}  // namespace

void paintProfileLabel(Canvas& canvas, Size client, std::string_view name) {
  const std::string text = name.empty() ? "標準" : "プロファイル: " + std::string(name);
  const int width = canvas.textWidth(kLabelFont, text);
  canvas.drawText({client.width - kRightMargin - width, kTop}, kLabelFont, text,
                  graph_colors::kValue, graph_colors::kBackground);
}
