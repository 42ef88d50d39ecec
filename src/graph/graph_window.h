#pragma once

#include <cstdint>
#include <string>

#include "graph/walk_history.h"
#include "recording/stream_recorder.h"
#include "ui/repaint_gate.h"
#include "ui/ui_button.h"
#include "ui/ui_window.h"

struct Platform;
struct WalkState;
class StreamTap;
class WalkIntent;

// The graph window "Veltrad グラフ": the last ten seconds of the walking state drawn against
// the thresholds the panel sets, and the record button that keeps the device's byte stream in
// a file. Opened from the tray menu and by G in the main window; its close box hides it. It
// paints only while shown, at most once a screen frame, and only when what it shows changed.
class GraphWindow final : public UI_Window {
 public:
  // Clear of the commands the window's own mouse tracking sends (its id, -1, plus 0 to 7:
  // 0xFFFF and 0 to 6), so a drag over the background never presses the button.
  static constexpr std::int32_t kCommandRecord = 100;

  // No window exists yet. `tap` is where the serial reader hands its bytes; `intent` is the
  // walk intent the outputs follow.
  GraphWindow(Platform& platform, WalkState& state, StreamTap& tap, const WalkIntent& intent);
  GraphWindow(const GraphWindow&) = delete;
  GraphWindow& operator=(const GraphWindow&) = delete;

  // Creates the hidden window and its record button, beside `mainWindow` with the same frame.
  void createWindow(WindowHandle mainWindow);
  // Shows the window (again) in front.
  void showGraph();

  // After a pass of the main loop at `nowMs`: keeps the frame it decided on, and starts afresh
  // on a new connection, as the walking state does.
  void observePass(bool newFrame, bool connectionChanged, std::int64_t nowMs);
  // Repaints when anything shown changed and a screen frame passed since the last paint
  // (RepaintGate), at `nowMs` (Sleeper clock). Does nothing while hidden.
  void refreshGraph(std::int64_t nowMs);

  // Records into recordings/ of the working folder (the settings folder), or stops.
  void toggleRecording();

  // The name of the profile in force, "" for the main settings; shown at the next refresh.
  void showProfile(std::string name);

  void onPaint() override;
  void onClose() override;
  void onCommand(WParam wParam, LParam lParam) override;

  UI_Button recordButton;
  WalkHistory history;
  StreamRecorder recorder;

 private:
  // Everything the graph shows, the change record of its repaint gate: the history (by its
  // version), the settings and states it draws beside it (a command on the panel changes
  // them), the line beside the record button and the profile's name.
  struct Shown {
    std::uint64_t historyVersion = 0;
    float walkFThreshold = 0.0f;
    float thresholdL = 0.0f;
    float thresholdFL = 0.0f;
    float thresholdFR = 0.0f;
    float thresholdR = 0.0f;
    float walkSpeedFB = 0.0f;
    float walkSpeedLR = 0.0f;
    float rotationSpeed = 0.0f;
    std::int32_t appMode = 0;
    std::int32_t moveMode = 0;
    std::int32_t moveFrontKeyCode = 0;
    std::int32_t moveBackKeyCode = 0;
    std::int32_t moveLeftKeyCode = 0;
    std::int32_t moveRightKeyCode = 0;
    std::int32_t numStep = 0;
    std::int32_t walking = 0;
    std::string status;
    std::string profile;
    bool operator==(const Shown&) const = default;
  };
  Shown whatIsShown() const;
  // The line beside the record button.
  std::string statusText() const;

  Platform& platform_;
  WalkState& state_;
  const WalkIntent& intent_;
  RepaintGate<Shown> gate_;
  std::string profile_;
};
