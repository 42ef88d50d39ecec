#pragma once

#include <functional>
#include <string>

// What the desktop tells about the window that has the keyboard focus. Texts are UTF-8; a
// backend leaves empty what it could not learn.
struct FocusedWindow {
  std::string exe;          // file name of the program's executable, without its folder
  std::string windowClass;  // X11: WM_CLASS's class part (e.g. "Steam"); Windows: the window class
  std::string instance;     // X11: WM_CLASS's instance part (e.g. "steam"); Windows: empty
  std::string title;
  bool ours = false;  // one of this program's own windows (panel, graph, dialogs, menus)
};

// Follows which window the desktop has in focus, without polling.
class FocusWatch {
 public:
  virtual ~FocusWatch() = default;

  // Calls `changed` on the main thread, from inside the window system's message calls, each
  // time another window comes into focus; null stops it.
  virtual void listen(std::function<void(const FocusedWindow&)> changed) = 0;
};
