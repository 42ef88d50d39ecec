#include "graph/graph_painter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "graph/walk_history.h"
#include "locomotion/walk_state.h"
#include "output/heading_zone.h"
#include "output/walk_intent.h"
#include "output/zone_table.h"
#include "platform/virtual_keys.h"
#include "ui/ui_sub_window.h"

namespace {

using namespace graph_colors;

constexpr TextFont kFont{UI_SubWindow::kFontFace, kGraphFontHeight};
constexpr int kLineHeight = 15;
// Frames further apart than this are not joined: the device stalled or was away.
constexpr std::int64_t kGapMs = 500;
constexpr double kMotionScales[] = {0.1, 0.2, 0.5, 1.0, 2.0, 5.0, 10.0};
constexpr double kBalanceLimit = 5.0;  // normalized load at the calibrated maximum
constexpr double kHalfTurn = 180.0;

// `text` with characters dropped from its end until it fits `width` pixels.
std::string fitted(Canvas& canvas, std::string text, int width) {
  while (!text.empty() && canvas.textWidth(kFont, text) > width) {
    // Drop a whole UTF-8 character: its continuation bytes, then its lead byte.
    while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80) {
      text.pop_back();
    }
    if (!text.empty()) {
      text.pop_back();
    }
  }
  return text;
}

// Writes `text` at the top-left of `box`, cut to its width.
void label(Canvas& canvas, const Rect& box, Point at, std::string text, Color color,
           Color background = kBackground) {
  const std::string shown = fitted(canvas, std::move(text), box.right - at.x);
  canvas.drawText(at, kFont, shown, color, background);
}

std::string number(const char* format, double value) {
  char text[48];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// The name of a Windows virtual key as a user knows it, from the key table; the code in hex for
// a key the table does not know.
std::string keyName(std::int32_t code) {
  if (code >= 0 && code <= 0xFFFF) {
    if (const VirtualKeyRow* row = findVirtualKey(static_cast<std::uint16_t>(code))) {
      return std::string(row->name);
    }
  }
  return number("0x%02X", code);
}

// What each heading zone does in the current modes: the keys held or the mouse turn, as the
// zone table gives them, or in VR mode the direction of the record's heading.
std::string zoneName(const WalkState& s, HeadingZone zone) {
  if (s.appMode != kAppModeDesktop) {
    switch (zone) {
      case HeadingZone::kBackward:
        return "後ろ (VR)";
      case HeadingZone::kLeft:
        return "左 (VR)";
      case HeadingZone::kRight:
        return "右 (VR)";
      case HeadingZone::kAhead:
      case HeadingZone::kOnBoundary:
        return "前 (VR)";
    }
  }
  const ZoneRow& row = zoneRow(s.moveMode, zone);
  if (row.mouseTurn) {
    return std::string(row.word) + " マウス";
  }
  const std::int32_t codes[] = {s.moveFrontKeyCode, s.moveLeftKeyCode, s.moveBackKeyCode,
                                s.moveRightKeyCode};
  std::string keys;
  for (const MoveKey key : kMoveKeys) {
    if (row.heldKeys & keyBit(key)) {
      if (!keys.empty()) {
        keys += '+';
      }
      keys += keyName(codes[static_cast<std::size_t>(key)]);
    }
  }
  std::string name(row.word);
  if (!keys.empty()) {
    name += ' ';
    name += keys;
  }
  return name;
}

// The column of a frame at `timeMs` when the newest frame is at `newestMs`: the newest at the
// plot's right edge, WalkHistory::kSpanMs earlier at its left edge.
int columnOf(const Rect& plot, std::int64_t timeMs, std::int64_t newestMs) {
  const double back = static_cast<double>(newestMs - timeMs) / WalkHistory::kSpanMs;
  return plot.right - 1 - static_cast<int>(std::lround(back * (plot.width() - 1)));
}

// The index of the first sample a plot shows: the oldest inside the span, and the one before
// it, so that the trace comes in from the left edge.
std::size_t firstShown(const WalkHistory& history) {
  const std::int64_t from = history.newest().timeMs - WalkHistory::kSpanMs;
  std::size_t first = history.size();
  while (first > 0 && history[first - 1].timeMs >= from) {
    --first;
  }
  return first > 0 ? first - 1 : 0;
}

// Draws one value over time as a line one pixel wide: for each column, a vertical run from
// where the line enters the column to where it leaves it. Not-a-number values and long gaps
// break the line.
template <typename ValueOf>
void trace(Canvas& canvas, const Rect& plot, const WalkHistory& history, double low, double high,
           ValueOf valueOf, Color color, std::vector<Rect>& runs) {
  runs.clear();
  if (history.empty()) {
    return;
  }
  const std::int64_t newestMs = history.newest().timeMs;
  std::array<int, 2> last{};  // column, row of the previous point
  bool joined = false;
  std::int64_t lastMs = 0;
  for (std::size_t i = firstShown(history); i < history.size(); ++i) {
    const WalkSample& sample = history[i];
    const double value = valueOf(sample);
    if (std::isnan(value)) {
      joined = false;
      continue;
    }
    const int column = columnOf(plot, sample.timeMs, newestMs);
    const int row = plotRow(plot, value, low, high);
    if (!joined || sample.timeMs - lastMs > kGapMs) {
      last = {column, row};
    }
    // From the previous point to this one, column by column.
    const int span = std::max(1, column - last[0]);
    for (int c = std::max(last[0], plot.left); c <= column; ++c) {
      if (c >= plot.right) {
        break;
      }
      const double at = static_cast<double>(c - last[0]) / span;
      const double next = std::min(1.0, static_cast<double>(c + 1 - last[0]) / span);
      const int rowA = last[1] + static_cast<int>(std::lround(at * (row - last[1])));
      const int rowB = last[1] + static_cast<int>(std::lround(next * (row - last[1])));
      const int top = std::min(rowA, rowB);
      const int bottom = std::max(rowA, rowB) + 1;
      if (!runs.empty() && runs.back().left == c) {
        runs.back().top = std::min(runs.back().top, top);
        runs.back().bottom = std::max(runs.back().bottom, bottom);
      } else {
        runs.push_back({c, top, c + 1, bottom});
      }
    }
    last = {column, row};
    lastMs = sample.timeMs;
    joined = true;
  }
  canvas.fillRects(runs, color);
}

void horizontalLine(Canvas& canvas, const Rect& plot, int row, Color color) {
  canvas.fillRect({plot.left, row, plot.right, row + 1}, color);
}

// The plot's frame, its background and the labels of its scale on the left.
void plotFrame(Canvas& canvas, const Rect& plot, const std::string& top, const std::string& middle,
               const std::string& bottom) {
  canvas.fillRect({plot.left - 1, plot.top - 1, plot.right + 1, plot.bottom + 1}, kAxis);
  canvas.fillRect(plot, kPlotBackground);
  const Rect box{4, plot.top - kFont.height, plot.left - 4, plot.bottom + kFont.height};
  const auto right = [&](const std::string& text, int centreRow) {
    const std::string shown = fitted(canvas, text, box.width());
    const int x = box.right - canvas.textWidth(kFont, shown);
    canvas.drawText({x, centreRow - kFont.height / 2}, kFont, shown, kText, kBackground);
  };
  right(top, plot.top + kFont.height / 2);
  if (!middle.empty()) {
    right(middle, (plot.top + plot.bottom) / 2);
  }
  right(bottom, plot.bottom - kFont.height / 2);
}

// Lines of text in a value box, one under the other.
class ValueLines {
 public:
  ValueLines(Canvas& canvas, const Rect& box) : canvas_(canvas), box_(box), y_(box.top) {}
  void add(std::string text, Color color) {
    if (y_ + kFont.height <= box_.bottom) {
      label(canvas_, box_, {box_.left, y_}, std::move(text), color);
    }
    y_ += kLineHeight;
  }

 private:
  Canvas& canvas_;
  Rect box_;
  int y_;
};

void paintMotion(Canvas& canvas, const GraphLayout& layout, const WalkHistory& history,
                 const WalkState& s, const Intent& intent, std::vector<Rect>& runs) {
  const Rect& plot = layout.motionPlot;
  const double top = motionScaleTop(history, s.walkFThreshold);
  plotFrame(canvas, plot, number("%g", top), "", "0");
  label(canvas, layout.motionTitle, {layout.motionTitle.left, layout.motionTitle.top},
        "動きの大きさ（黄線: しきい値、緑: 歩行フラグ、青: 歩く意図、下: 左右の足、白印: 一歩）",
        kText);
  if (!history.empty()) {
    // The walking flag's band in the upper half, the intent's in the lower half, each foot on
    // the platform as a strip along the bottom, and the step marks, as runs of columns.
    const std::int64_t newestMs = history.newest().timeMs;
    const int middle = (plot.top + plot.bottom) / 2;
    const Rect intentRows{plot.left, middle, plot.right, plot.bottom - 8};
    const Rect leftRows{plot.left, plot.bottom - 7, plot.right, plot.bottom - 4};
    const Rect rightRows{plot.left, plot.bottom - 3, plot.right, plot.bottom};
    runs.clear();
    std::vector<Rect> intentRuns;
    std::vector<Rect> leftRuns;
    std::vector<Rect> rightRuns;
    std::vector<Rect> steps;
    for (std::size_t i = firstShown(history); i < history.size(); ++i) {
      const WalkSample& sample = history[i];
      const int column = std::max(plot.left, columnOf(plot, sample.timeMs, newestMs));
      const int end = i + 1 < history.size()
                          ? std::max(column + 1, columnOf(plot, history[i + 1].timeMs, newestMs))
                          : plot.right;
      const auto extend = [&](std::vector<Rect>& into, const Rect& rows) {
        if (!into.empty() && into.back().right >= column) {
          into.back().right = std::min(plot.right, end);
        } else {
          into.push_back({column, rows.top, std::min(plot.right, end), rows.bottom});
        }
      };
      if (sample.walking) {
        extend(runs, {plot.left, plot.top, plot.right, middle});
      }
      if (sample.moving) {
        extend(intentRuns, intentRows);
      }
      if (sample.leftDown) {
        extend(leftRuns, leftRows);
      }
      if (sample.rightDown) {
        extend(rightRuns, rightRows);
      }
      if (sample.step) {
        steps.push_back({column, plot.top, column + 1, plot.top + 8});
      }
    }
    canvas.fillRects(runs, kWalkingBand);
    canvas.fillRects(intentRuns, kIntentBand);
    canvas.fillRects(leftRuns, kLeftAverage);
    canvas.fillRects(rightRuns, kRightAverage);
    canvas.fillRects(steps, kStep);
  }
  horizontalLine(canvas, plot, plotRow(plot, s.walkFThreshold, 0.0, top), kThreshold);
  trace(
      canvas, plot, history, 0.0, top, [](const WalkSample& x) { return x.motionLevel; }, kMotion,
      runs);

  ValueLines values(canvas, layout.motionValues);
  values.add("動き " + number("%.4f", s.motionLevel), kMotion);
  values.add("しきい値 " + number("%.2f", s.walkFThreshold), kThreshold);
  values.add(s.walking == 1 ? "フラグ 歩行中" : "フラグ 止まっています",
             s.walking == 1 ? kFrontBack : kText);
  values.add(intent.moving ? "意図 歩いています" : "意図 止まっています",
             intent.moving ? kValue : kText);
  if (!history.empty()) {
    const WalkSample& newest = history.newest();
    values.add(std::string("足 左") + (newest.leftDown ? "●" : "○") + " 右" +
                   (newest.rightDown ? "●" : "○"),
               kText);
  }
  values.add("歩数 " + std::to_string(s.numStep), kText);
}

void paintHeading(Canvas& canvas, const GraphLayout& layout, const WalkHistory& history,
                  const WalkState& s, const Intent& intent, std::vector<Rect>& runs) {
  const Rect& plot = layout.headingPlot;
  plotFrame(canvas, plot, "180°", "0°", "-180°");
  label(canvas, layout.headingTitle, {layout.headingTitle.left, layout.headingTitle.top},
        "向きの角度 [°]（0: 前、負: 左。黄線: しきい値、帯: ゾーン）", kText);
  const std::string backward = zoneName(s, HeadingZone::kBackward);
  const std::string right = zoneName(s, HeadingZone::kRight);
  const std::string ahead = zoneName(s, HeadingZone::kAhead);
  const std::string left = zoneName(s, HeadingZone::kLeft);
  // The zones from the top (+180) down: backward, right, ahead, left, backward.
  struct Band {
    double high, low;
    Color color;
    const std::string* name;
  };
  const Band bands[] = {{kHalfTurn, s.thresholdR, kBackwardZone, &backward},
                        {s.thresholdR, s.thresholdFR, kSideZone, &right},
                        {s.thresholdFR, s.thresholdFL, kAheadZone, &ahead},
                        {s.thresholdFL, s.thresholdL, kSideZone, &left},
                        {s.thresholdL, -kHalfTurn, kBackwardZone, &backward}};
  for (const Band& band : bands) {
    const int top = plotRow(plot, band.high, -kHalfTurn, kHalfTurn);
    const int bottom = plotRow(plot, band.low, -kHalfTurn, kHalfTurn) + 1;
    if (bottom <= top) {
      continue;
    }
    canvas.fillRect({plot.left, top, plot.right, bottom}, band.color);
    if (bottom - top >= kFont.height) {
      label(canvas, plot, {plot.left + 3, (top + bottom - kFont.height) / 2}, *band.name, kText,
            band.color);
    }
  }
  for (const float threshold : {s.thresholdL, s.thresholdFL, s.thresholdFR, s.thresholdR}) {
    horizontalLine(canvas, plot, plotRow(plot, threshold, -kHalfTurn, kHalfTurn), kThreshold);
  }
  trace(
      canvas, plot, history, -kHalfTurn, kHalfTurn,
      [](const WalkSample& x) { return static_cast<double>(x.headingAngle); }, kHeading, runs);

  ValueLines values(canvas, layout.headingValues);
  values.add("角度 " + number("%.1f°", s.headingAngle), kHeading);
  values.add("ゾーン " + zoneName(s, intent.zone), kValue);
  values.add("L " + number("%.0f", s.thresholdL) + "  FL " + number("%.0f", s.thresholdFL),
             kThreshold);
  values.add("FR " + number("%.0f", s.thresholdFR) + "  R " + number("%.0f", s.thresholdR),
             kThreshold);
  values.add("前後速度 " + number("%.2f", s.walkSpeedFB), kText);
  values.add("左右速度 " + number("%.2f", s.walkSpeedLR), kText);
  values.add("回転速度 " + number("%.2f", s.rotationSpeed), kText);
}

void paintBalance(Canvas& canvas, const GraphLayout& layout, const WalkHistory& history,
                  const WalkState& s, std::vector<Rect>& runs) {
  const Rect& plot = layout.balancePlot;
  plotFrame(canvas, plot, "5", "0", "-5");
  label(canvas, layout.balanceTitle, {layout.balanceTitle.left, layout.balanceTitle.top},
        "左右の平均と前後・左右のバランス（5: 校正した最大）", kText);
  horizontalLine(canvas, plot, plotRow(plot, 0.0, -kBalanceLimit, kBalanceLimit), kAxis);
  trace(
      canvas, plot, history, -kBalanceLimit, kBalanceLimit,
      [](const WalkSample& x) { return static_cast<double>(x.leftAverage); }, kLeftAverage, runs);
  trace(
      canvas, plot, history, -kBalanceLimit, kBalanceLimit,
      [](const WalkSample& x) { return static_cast<double>(x.rightAverage); }, kRightAverage, runs);
  trace(
      canvas, plot, history, -kBalanceLimit, kBalanceLimit,
      [](const WalkSample& x) { return static_cast<double>(x.frontBackMean); }, kFrontBack, runs);
  trace(
      canvas, plot, history, -kBalanceLimit, kBalanceLimit,
      [](const WalkSample& x) { return static_cast<double>(x.lateralMean); }, kLateral, runs);

  ValueLines values(canvas, layout.balanceValues);
  values.add("左の平均 " + number("%.3f", s.leftAverage), kLeftAverage);
  values.add("右の平均 " + number("%.3f", s.rightAverage), kRightAverage);
  values.add("前後 " + number("%+.3f", s.frontBackMean), kFrontBack);
  values.add("左右 " + number("%+.3f", s.lateralMean), kLateral);
}

void paintTimeAxis(Canvas& canvas, const GraphLayout& layout) {
  const Rect& plot = layout.balancePlot;
  const Rect& axis = layout.timeAxis;
  const int seconds = static_cast<int>(WalkHistory::kSpanMs / 1000);
  for (int back = seconds; back >= 0; back -= seconds / 2) {
    const std::string text = back == 0 ? "今" : std::to_string(-back) + " 秒";
    const int width = canvas.textWidth(kFont, text);
    const int column = plot.right - 1 - (plot.width() - 1) * back / seconds;
    const int x = std::clamp(column - width / 2, axis.left, axis.right - width);
    canvas.fillRect({column, plot.bottom, column + 1, plot.bottom + 3}, kAxis);
    canvas.drawText({x, axis.top}, kFont, text, kText, kBackground);
  }
}

}  // namespace

GraphLayout graphLayout(Size client) {
  constexpr int kLeft = 50;     // the scales' labels
  constexpr int kValues = 168;  // the current values
  constexpr int kTitle = 16;    // a plot's title above it
  constexpr int kSpacing = 8;
  const int plotRight = client.width - kValues;
  GraphLayout layout;
  layout.recordButton = {8, 4, 68, 24};
  layout.status = {76, 6, client.width - 8, 6 + kFont.height};
  const auto place = [&](Rect& title, Rect& plot, Rect& values, int top, int height) {
    title = {kLeft, top, client.width - 8, top + kFont.height};
    plot = {kLeft, top + kTitle, plotRight, top + kTitle + height};
    values = {plotRight + kSpacing, plot.top, client.width - 8, plot.bottom};
    return plot.bottom + kSpacing;
  };
  int y = 32;
  y = place(layout.motionTitle, layout.motionPlot, layout.motionValues, y, 100);
  y = place(layout.headingTitle, layout.headingPlot, layout.headingValues, y, 140);
  y = place(layout.balanceTitle, layout.balancePlot, layout.balanceValues, y, 120);
  layout.timeAxis = {kLeft - 20, layout.balancePlot.bottom + 4, plotRight + 20,
                     layout.balancePlot.bottom + 4 + kFont.height};
  return layout;
}

int plotRow(const Rect& plot, double value, double low, double high) {
  if (std::isnan(value)) {
    value = low;
  }
  const double fraction = std::clamp((high - value) / (high - low), 0.0, 1.0);
  return plot.top + static_cast<int>(std::lround(fraction * (plot.height() - 1)));
}

double motionScaleTop(const WalkHistory& history, float walkFThreshold) {
  // A single jolt (stepping on or off) would flatten everything else: the scale follows the
  // level of most frames, and higher ones run off the top.
  double highest = walkFThreshold;
  if (!history.empty()) {
    std::vector<float> levels;
    levels.reserve(history.size());
    for (std::size_t i = firstShown(history); i < history.size(); ++i) {
      if (!std::isnan(history[i].motionLevel)) {
        levels.push_back(history[i].motionLevel);
      }
    }
    if (!levels.empty()) {
      const auto mostFrames =
          levels.begin() + static_cast<std::ptrdiff_t>(levels.size() * 95 / 100);
      std::nth_element(levels.begin(), mostFrames, levels.end());
      highest = std::max(highest, static_cast<double>(*mostFrames));
    }
  }
  for (const double scale : kMotionScales) {
    if (scale >= highest) {
      return scale;
    }
  }
  return kMotionScales[std::size(kMotionScales) - 1];
}

void paintGraph(Canvas& canvas, Size client, const WalkHistory& history, const WalkState& state,
                const Intent& intent, std::string_view status, Color statusColor) {
  const GraphLayout layout = graphLayout(client);
  // Around the record button, which paints itself.
  const Rect& button = layout.recordButton;
  canvas.fillRect({0, 0, client.width, button.top}, kBackground);
  canvas.fillRect({0, button.top, button.left, button.bottom}, kBackground);
  canvas.fillRect({button.right, button.top, client.width, button.bottom}, kBackground);
  canvas.fillRect({0, button.bottom, client.width, client.height}, kBackground);
  label(canvas, layout.status, {layout.status.left, layout.status.top}, std::string(status),
        statusColor);

  std::vector<Rect> runs;
  runs.reserve(static_cast<std::size_t>(client.width));
  paintMotion(canvas, layout, history, state, intent, runs);
  paintHeading(canvas, layout, history, state, intent, runs);
  paintBalance(canvas, layout, history, state, runs);
  paintTimeAxis(canvas, layout);
}
