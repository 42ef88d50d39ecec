#include "graph/graph_window.h"

#include <algorithm>
#include <cstring>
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
// The frame around the client area of a captioned window.
constexpr Size kFrame{6, 29};
// As often as the panel's live values: once a screen frame.
constexpr std::int64_t kRepaintPeriodMs = 16;
constexpr std::string_view kRecordCaption = "記録";
constexpr std::string_view kRecordingsFolder = "recordings";

}  // namespace

GraphWindow::GraphWindow(Platform& platform, WalkState& state, StreamTap& tap,
                         const WalkIntent& intent)
    : recorder(tap), platform_(platform), state_(state), intent_(intent) {}

void GraphWindow::createWindow() {
  const Size screen = platform_.windows.screenSize();
  const Size outer{kGraphClientSize.width + kFrame.width, kGraphClientSize.height + kFrame.height};
  // Beside the main window (440 x 475, centred), so that the panel stays in reach while tuning.
  const int x = std::max(0, std::min(screen.width / 2 + 228, screen.width - outer.width));
  const int y = std::max(0, (screen.height - 475) / 2);
  create(platform_.windows, kIconResource, kCursorArrow, graph_colors::kBackground, "graph",
         "Veltrad グラフ", kWindowStyle, x, y, outer.width, outer.height);
  const GraphLayout layout = graphLayout(kGraphClientSize);
  recordButton.createButton(platform_.windows, kCommandRecord, kRecordCaption, handle, handle,
                            layout.recordButton.width(), 14);
  platform_.windows.setWindowPosition(recordButton.handle,
                                      {layout.recordButton.left, layout.recordButton.top}, {},
                                      WindowSystem::kKeepSize);
}

void GraphWindow::showGraph() {
  platform_.windows.showWindow(handle, kShowShow);
  shown = true;
  painted_ = false;
}

void GraphWindow::observePass(bool newFrame, bool connectionChanged, std::int64_t nowMs) {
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
  if (painted_ && nowMs - paintedAtMs_ < kRepaintPeriodMs) {
    return;
  }
  const Settings now = settings();
  std::string status = statusText();
  if (painted_ && history.version() == paintedVersion_ &&
      std::memcmp(now.data(), paintedSettings_.data(), sizeof now) == 0 &&
      status == paintedStatus_) {
    return;
  }
  paintedVersion_ = history.version();
  paintedSettings_ = now;
  paintedStatus_ = std::move(status);
  paintedAtMs_ = nowMs;
  painted_ = true;
  platform_.windows.invalidate(handle, false);
  platform_.windows.update(handle);
}

void GraphWindow::toggleRecording() {
  if (recorder.state() == StreamRecorder::State::kRecording) {
    recorder.stop();
  } else {
    recorder.start(kRecordingsFolder, recordingFileName(std::time(nullptr)));
  }
}

void GraphWindow::showProfile(std::string name) {
  profile_ = std::move(name);
  painted_ = false;
}

void GraphWindow::onPaint() {
  Canvas& canvas = system->beginPaint(handle);
  const Rect client = system->clientRect(handle);
  const bool failed = recorder.state() == StreamRecorder::State::kFailed;
  paintGraph(canvas, {client.width(), client.height()}, history, state_, intent_.intent(),
             paintedStatus_, failed ? graph_colors::kFailure : graph_colors::kText);
  paintProfileLabel(canvas, {client.width(), client.height()}, profile_);
  system->endPaint(handle);
}

// Closing only hides the graph; G or the tray menu brings it back.
void GraphWindow::onClose() {
  platform_.windows.showWindow(handle, kShowHide);
  shown = false;
}

void GraphWindow::onCommand(WParam wParam, LParam) {
  if (lowWord(wParam) == kCommandRecord) {
    toggleRecording();
  }
}

GraphWindow::Settings GraphWindow::settings() const {
  const WalkState& s = state_;
  return {s.walkFThreshold,
          s.thresholdL,
          s.thresholdFL,
          s.thresholdFR,
          s.thresholdR,
          s.walkSpeedFB,
          s.walkSpeedLR,
          s.rotationSpeed,
          static_cast<float>(s.appMode),
          static_cast<float>(s.moveMode),
          static_cast<float>(s.moveFrontKeyCode + 256 * s.moveBackKeyCode),
          static_cast<float>(s.moveLeftKeyCode + 256 * s.moveRightKeyCode),
          static_cast<float>(s.numStep),
          static_cast<float>(s.walking)};
}

std::string GraphWindow::statusText() const {
  switch (recorder.state()) {
    case StreamRecorder::State::kIdle:
      return recorder.fileName().empty() ? "記録: 押すと recordings/ に記録します"
                                         : "記録しました: " + recorder.fileName();
    case StreamRecorder::State::kRecording:
      return "● 記録中: " + recorder.fileName() + " (" +
             std::to_string(recorder.bytesWritten() / 1024) + " KB)";
    case StreamRecorder::State::kFinishing:
      return "記録を閉じています: " + recorder.fileName();
    case StreamRecorder::State::kFailed:
      break;
  }
  return "記録を止めました: " + recorder.failure();
}
