/*
 * Keeps the graph window: it is created hidden beside the main window, fed one sample per device
 * frame by observePass, and repainted by refreshGraph only through a repaint gate. The gate
 * compares a Shown snapshot of everything drawn (history version, panel settings, status line,
 * profile name) with the last one it let through, so unchanged passes cost no paint. onPaint draws
 * the history, state and intent with the status the gate last accepted. The record button's
 * command toggles the stream recorder, whose state chooses the status text and whether it is drawn
 * in the failure colour.
 */
#include "graph/graph_window.h"

#include <algorithm>
#include <ctime>
#include <utility>

#include "graph/graph_painter.h"
#include "graph/profile_label.h"
#include "locomotion/walk_state.h"
#include "output/walk_intent.h"
#include "platform/platform.h"
#include "platform/window_messages.h"
#include "resources/resources.h"

namespace {

// A fixed frame with caption, system menu and minimise box, like the main window's.
constexpr std::uint32_t kWindowStyle =
    kStyleCaption | kStyleSystemMenu | kStyleMinimizeBox | kStyleClipChildren;
// Between the main window's right edge and the graph, in pixels.
constexpr int kGapToMainWindow = 8;
constexpr std::string_view kRecordCaption = "記録";
constexpr std::string_view kRecordingsFolder = "recordings";

}  // namespace

GraphWindow::GraphWindow(Platform& platform, WalkState& state, StreamTap& tap,
                         const WalkIntent& intent)
    : recorder(tap), platform_(platform), state_(state), intent_(intent) {}

void GraphWindow::createWindow(WindowHandle mainWindow) {
  WindowSystem& windows = platform_.windows;
  // The graph's frame is the main window's kind, as thick as the system draws it there.
  const Rect main = windows.windowRect(mainWindow);
  const Rect mainClient = windows.clientRect(mainWindow);
  // Client size plus the main window's frame thickness; with a main window of 700x520 around a
  // 684x481 client the graph's outer size is 696x525.
  const Size outer{kGraphClientSize.width + main.width() - mainClient.width(),
                   kGraphClientSize.height + main.height() - mainClient.height()};
  // Beside the main window, so that the panel stays in reach while tuning; on the screen.
  const Size screen = windows.screenSize();
  // The right edge stays on the screen and the left edge never goes below 0: main.right 900,
  // screen width 1280 and outer width 696 give min(908, 584) = 584.
  const int x = std::max(0, std::min(main.right + kGapToMainWindow, screen.width - outer.width));
  const int y = std::max(0, main.top);
  create(platform_.windows, kIconResource, kCursorArrow, graph_colors::kBackground, "graph",
         "Veltrad グラフ", kWindowStyle, x, y, outer.width, outer.height);
  const GraphLayout layout = graphLayout(kGraphClientSize);
  // The button is created at the layout's width and 14 pixels high, then moved to the layout's
  // top-left corner with its size kept.
  recordButton.createButton(platform_.windows, kCommandRecord, kRecordCaption, handle, handle,
                            layout.recordButton.width(), 14);
  platform_.windows.setWindowPosition(recordButton.handle,
                                      {layout.recordButton.left, layout.recordButton.top}, {},
                                      WindowSystem::kKeepSize);
}

void GraphWindow::showGraph() {
  platform_.windows.showWindow(handle, kShowShow);
  shown = true;
  // Forgets the last snapshot so that the first refresh after showing is not skipped as unchanged.
  gate_.forget();
}

void GraphWindow::observePass(bool newFrame, bool connectionChanged, std::int64_t nowMs) {
  // Cleared before recording, so the first frame of a new connection starts a new graph.
  if (connectionChanged) {
    history.clear();
  }
  if (newFrame) {
    history.record(state_, intent_, nowMs);
  }
}

void GraphWindow::refreshGraph(std::int64_t nowMs) {
  if (!shown) {
    return;
  }
  // The snapshot is built on every refresh; the gate keeps it only when it lets the paint through.
  Shown now = whatIsShown();
  if (!gate_.due(now, nowMs)) {
    return;
  }
  gate_.shown(std::move(now), nowMs);
  // Invalidated without erasing, then painted at once rather than on a later paint message.
  platform_.windows.invalidate(handle, false);
  platform_.windows.update(handle);
}

void GraphWindow::toggleRecording() {
  if (recorder.state() == StreamRecorder::State::kRecording) {
    recorder.stop();
  } else {
    // The file name comes from the current wall-clock time.
    recorder.start(kRecordingsFolder, recordingFileName(std::time(nullptr)));
  }
}

void GraphWindow::showProfile(std::string name) {
  profile_ = std::move(name);
}

void GraphWindow::onPaint() {
  Canvas& canvas = system->beginPaint(handle);
  const Rect client = system->clientRect(handle);
  const bool failed = recorder.state() == StreamRecorder::State::kFailed;
  // The status the gate let through; a paint the system asks for before any shows the newest.
  const std::string status = gate_.lastShown() ? gate_.lastShown()->status : statusText();
  paintGraph(canvas, {client.width(), client.height()}, history, state_, intent_.intent(), status,
             failed ? graph_colors::kFailure : graph_colors::kText);
  paintProfileLabel(canvas, {client.width(), client.height()}, profile_);
  system->endPaint(handle);
}

// Closing only hides the graph; G or the tray menu brings it back.
void GraphWindow::onClose() {
  platform_.windows.showWindow(handle, kShowHide);
  shown = false;
}

void GraphWindow::onCommand(WParam wParam, LParam) {
  // The command id is in the low word of wParam.
  if (lowWord(wParam) == kCommandRecord) {
    toggleRecording();
  }
}

GraphWindow::Shown GraphWindow::whatIsShown() const {
  const WalkState& s = state_;
  // Shown's defaulted == compares every field, so a change to any of these repaints; the samples
  // count only through historyVersion.
  return {.historyVersion = history.version(),
          .walkFThreshold = s.walkFThreshold,
          .thresholdL = s.thresholdL,
          .thresholdFL = s.thresholdFL,
          .thresholdFR = s.thresholdFR,
          .thresholdR = s.thresholdR,
          .walkSpeedFB = s.walkSpeedFB,
          .walkSpeedLR = s.walkSpeedLR,
          .rotationSpeed = s.rotationSpeed,
          .appMode = s.appMode,
          .moveMode = s.moveMode,
          .moveFrontKeyCode = s.moveFrontKeyCode,
          .moveBackKeyCode = s.moveBackKeyCode,
          .moveLeftKeyCode = s.moveLeftKeyCode,
          .moveRightKeyCode = s.moveRightKeyCode,
          .numStep = s.numStep,
          .walking = s.walking,
          .status = statusText(),
          .profile = profile_};
}

std::string GraphWindow::statusText() const {
  switch (recorder.state()) {
    case StreamRecorder::State::kIdle:
      // An empty file name means nothing has been recorded yet; otherwise it names the last file
      // written.
      return recorder.fileName().empty() ? "記録: 押すと recordings/ に記録します"
                                         : "記録しました: " + recorder.fileName();
    case StreamRecorder::State::kRecording:
      // Whole kilobytes, truncated: 1500 bytes show as 1 KB.
      return "● 記録中: " + recorder.fileName() + " (" +
             std::to_string(recorder.bytesWritten() / 1024) + " KB)";
    case StreamRecorder::State::kFinishing:
      return "記録を閉じています: " + recorder.fileName();
    case StreamRecorder::State::kFailed:
      // kFailed leaves the switch and falls to the failure line below.
      break;
  }
  return "記録を止めました: " + recorder.failure();
}
