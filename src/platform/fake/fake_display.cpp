#include "platform/fake/fake_display.h"

#include <cstdlib>

#include "common/report_line.h"

DisplayFake::DisplayFake(Size screen) : screen_(screen) {}

std::vector<DrawOp> DisplayFake::opsOf(WindowHandle window) const {
  std::vector<DrawOp> found;
  for (const DrawOp& op : ops_) {
    if (op.window == window) {
      found.push_back(op);
    }
  }
  return found;
}

const SurfaceFake* DisplayFake::surfaceOf(WindowHandle window) const {
  const auto found = surfaces_.find(window);
  return found == surfaces_.end() ? nullptr : found->second;
}

void DisplayFake::script(std::function<void()> action) {
  script_.push_back(std::move(action));
}

std::unique_ptr<DisplaySurface> DisplayFake::createSurface(WindowHandle window,
                                                           const SurfaceSetup& setup) {
  return std::make_unique<SurfaceFake>(*this, window, setup);
}

void DisplayFake::pollEvents() {
  if (pollPacing_ > 0 && !script_.empty() && ++pollsSinceAction_ >= pollPacing_) {
    pollsSinceAction_ = 0;
    runNextAction();
  }
}

void DisplayFake::waitForEvents() {
  if (script_.empty()) {
    reportLine("fake display", "the program waits for input but none is scripted");
    std::abort();
  }
  runNextAction();
}

bool DisplayFake::waitForEventsFor(int milliseconds) {
  timedWaits_.push_back(milliseconds);
  if (wake_.pending.exchange(false)) {
    return false;
  }
  if (pollPacing_ == 0) {
    waitForEvents();
    return true;
  }
  return false;
}

void DisplayFake::runNextAction() {
  const std::function<void()> action = std::move(script_.front());
  script_.pop_front();
  action();
}
