#pragma once

#include <functional>

#include "platform/focus_watch.h"

// Follows the foreground window through a window-event hook on EVENT_SYSTEM_FOREGROUND, called
// out of context on the main thread's message loop (no polling). The window is described by its
// process's image name, its window class (as `windowClass`) and its title.
class FocusWatchWin32 final : public FocusWatch {
 public:
  FocusWatchWin32() = default;
  ~FocusWatchWin32() override;
  FocusWatchWin32(const FocusWatchWin32&) = delete;
  FocusWatchWin32& operator=(const FocusWatchWin32&) = delete;

  void listen(std::function<void(const FocusedWindow&)> changed) override;

  // The hook's callback: another window came to the foreground (a window handle).
  void foregroundChanged(void* window);

 private:
  void unhook();

  std::function<void(const FocusedWindow&)> changed_;
  void* hook_ = nullptr;
};
