#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/fake/fake_surface.h"
#include "platform/windowing/display_backend.h"

// A display for tests, the peer of DisplayX11 under the drawn window system: a screen of a chosen
// size, surfaces that record drawing as data, and input that the test scripts. Scripted actions run
// one at a time whenever the window system waits for input, as if the user acted while the program
// was idle, and, when paced, also while it polls without waiting, as if the user acted while the
// program was busy.
class DisplayFake final : public DisplayBackend {
 public:
  explicit DisplayFake(Size screen = {1920, 1080});

  // Every drawing operation so far, in order.
  const std::vector<DrawOp>& ops() const { return ops_; }
  // The operations drawn by one window.
  std::vector<DrawOp> opsOf(WindowHandle window) const;
  void clearOps() { ops_.clear(); }
  // The surface of a top-level window; null when it has none (a child, or a destroyed window).
  const SurfaceFake* surfaceOf(WindowHandle window) const;
  // Queues an action (usually calls of DrawnWindowSystem's input functions) for the next wait.
  void script(std::function<void()> action);
  // A busy program polls for input and never waits, so without pacing the script would not run
  // while it works. With `polls` > 0 every polls-th poll also runs the next scripted action;
  // 0 (the start) leaves polls to deliver nothing.
  void actEveryPolls(int polls) {
    pollPacing_ = polls;
    pollsSinceAction_ = 0;
  }

  Size screenSize() override { return screen_; }
  std::unique_ptr<DisplaySurface> createSurface(WindowHandle window,
                                                const SurfaceSetup& setup) override;
  // Input is fed by the test directly or by the script; nothing arrives on its own. Runs the next
  // scripted action when the pacing says so.
  void pollEvents() override;
  // Runs the next scripted action. Waiting with nothing scripted would wait forever, so it ends
  // the test program with a message instead.
  void waitForEvents() override;
  // Records the limit, one entry per wait. A raised wake signal ends the wait at once (and is
  // taken back). Otherwise, unpaced, the scripted user acts before the time limit, as in
  // waitForEvents; paced, the user acts on polls instead and the wait returns at once. Time is
  // not simulated: a test that wants time to pass says so (SleeperFake::advance).
  bool waitForEventsFor(int milliseconds) override;
  WakeSignal& wakeSignal() override { return wake_; }
  // As the test sets it: a display that stopped taking what is sent (true at the start).
  bool keepsUp() override { return keepsUp_; }
  void setKeepsUp(bool keepsUp) { keepsUp_ = keepsUp; }

  // The time limits of every waitForEventsFor so far, in order.
  const std::vector<int>& timedWaits() const { return timedWaits_; }
  // How often the wake signal was raised so far (from any thread).
  int wakeRaises() const { return wake_.raises.load(); }

 private:
  struct CountingWake final : WakeSignal {
    void raise() override {
      ++raises;
      pending = true;
    }
    std::atomic<int> raises{0};
    std::atomic<bool> pending{false};
  };

  friend class SurfaceFake;

  void runNextAction();

  Size screen_;
  std::vector<DrawOp> ops_;
  std::map<WindowHandle, SurfaceFake*> surfaces_;
  std::deque<std::function<void()>> script_;
  int pollPacing_ = 0;
  bool keepsUp_ = true;
  int pollsSinceAction_ = 0;
  std::vector<int> timedWaits_;
  CountingWake wake_;
};
