#pragma once

#include <functional>
#include <utility>

#include "platform/focus_watch.h"

// The desktop's focus as the test moves it.
class FocusWatchFake final : public FocusWatch {
 public:
  void listen(std::function<void(const FocusedWindow&)> changed) override {
    changed_ = std::move(changed);
  }

  // Another window comes into focus; told at once, as a backend tells it from its message calls.
  void focus(const FocusedWindow& window) const {
    if (changed_) {
      changed_(window);
    }
  }

 private:
  std::function<void(const FocusedWindow&)> changed_;
};
