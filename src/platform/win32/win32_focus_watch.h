#pragma once

#include <cstdint>
#include <functional>

#include "platform/focus_watch.h"

// Follows the foreground window through a window-event hook on EVENT_SYSTEM_FOREGROUND, called
// out of context on the main thread's message loop. The window is described by its process's
// image name, its window class (as `windowClass`) and its title.
//
// Wine (8) delivers the hook only the events of this process's own windows: another program
// coming to the front is never heard, though it is the foreground window. A thread timer on the
// same loop therefore also looks at the foreground window ten times a second; it tells only a
// window the hook has not already told.
class FocusWatchWin32 final : public FocusWatch {
 public:
  FocusWatchWin32() = default;
  ~FocusWatchWin32() override;
  FocusWatchWin32(const FocusWatchWin32&) = delete;
  FocusWatchWin32& operator=(const FocusWatchWin32&) = delete;

  void listen(std::function<void(const FocusedWindow&)> changed) override;

  // The hook's callback: another window came to the foreground (a window handle).
  void foregroundChanged(void* window);
  // The timer's callback: tells the foreground window when it is not the one last told.
  void lookAtForeground();

 private:
  void unhook();

  std::function<void(const FocusedWindow&)> changed_;
  void* hook_ = nullptr;
  std::uintptr_t timer_ = 0;
  void* lastTold_ = nullptr;
};
