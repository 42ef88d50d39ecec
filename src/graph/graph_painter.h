#pragma once

#include <string_view>

#include "platform/canvas.h"
#include "platform/geometry.h"

class WalkHistory;
struct Intent;
struct WalkState;

// Where the graph window's parts lie in its client area, in pixels. Each plot shows the last
// WalkHistory::kSpanMs of frames, the newest at its right edge; its current values are written
// in the box to its right.
struct GraphLayout {
  Rect recordButton;  // the record button (a child window, not painted here)
  Rect status;        // the recording's state, right of the button
  Rect motionTitle;
  Rect motionPlot;  // motion level, walking threshold, walking and intent bands, feet, steps
  Rect motionValues;
  Rect headingTitle;
  Rect headingPlot;  // heading angle, its four thresholds and the zones between them
  Rect headingValues;
  Rect balanceTitle;
  Rect balancePlot;  // left and right averages, front-back and lateral balance
  Rect balanceValues;
  Rect timeAxis;  // the time labels under the last plot
};

// The graph window's client size.
inline constexpr Size kGraphClientSize{680, 486};

GraphLayout graphLayout(Size client);

// The colours of what the graph draws, 0x00BBGGRR; the panel's background and text colours.
namespace graph_colors {
inline constexpr Color kBackground = 0x191919;
inline constexpr Color kPlotBackground = 0x0A0A0A;
inline constexpr Color kAxis = 0x5A5A5A;
inline constexpr Color kText = 0xFFFFFF;
inline constexpr Color kValue = 0xFFFF00;      // cyan, as the panel's live values
inline constexpr Color kThreshold = 0x00FFFF;  // yellow
inline constexpr Color kWalkingBand = 0x1F4A1F;
inline constexpr Color kIntentBand = 0x6A3A1A;  // blue
inline constexpr Color kStep = 0xFFFFFF;
inline constexpr Color kMotion = 0xFFFF00;
inline constexpr Color kHeading = 0x00A0FF;  // orange
inline constexpr Color kAheadZone = 0x1F3A1F;
inline constexpr Color kSideZone = 0x4A2A1F;
inline constexpr Color kBackwardZone = 0x1F1F4A;
inline constexpr Color kLeftAverage = 0xFFA050;
inline constexpr Color kRightAverage = 0x6E6EFF;
inline constexpr Color kFrontBack = 0x78E678;
inline constexpr Color kLateral = 0x50C8E6;
inline constexpr Color kFailure = 0x5050FF;
}  // namespace graph_colors

// The font of every label: the panel's face, smaller.
inline constexpr int kGraphFontHeight = 12;

// The row of `value` in `plot` for a scale from `low` (bottom row) to `high` (top row), clamped
// into the plot.
int plotRow(const Rect& plot, double value, double low, double high);

// The top of the motion level's scale: a round number above both the walking threshold and the
// level of 95 % of the frames shown, so that the threshold line sits where the user can compare
// it with the walk.
double motionScaleTop(const WalkHistory& history, float walkFThreshold);

// Paints the whole client area but the record button: the three plots with their axes, labels
// and current values, and `status` (UTF-8) beside the button in `statusColor`. `intent` is what
// the outputs follow now: its zone names the key in effect.
void paintGraph(Canvas& canvas, Size client, const WalkHistory& history, const WalkState& state,
                const Intent& intent, std::string_view status, Color statusColor);
