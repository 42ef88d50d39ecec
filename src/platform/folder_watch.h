#pragma once

#include <string>
#include <vector>

// Tells the main loop that files in some folders were written, made, renamed or removed by
// anyone, this program included, without polling. Which file changed and how is for the caller
// to find out: a backend may not know the names.
class FolderWatch {
 public:
  virtual ~FolderWatch() = default;

  // Watches each of `folders` (UTF-8 paths, not their subfolders) from now on, besides those
  // watched already; a folder that does not exist is left out until it is named again once it
  // does. A change raises the window system's wake signal, so the loop's wait ends at once.
  virtual void watch(const std::vector<std::string>& folders) = 0;

  // Whether anything changed in a watched folder since the last call. Main thread.
  virtual bool takeChanged() = 0;
};
