#pragma once

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/folder_watch.h"

class WakeSignal;

// Folders watched with inotify. A thread of its own waits on the inotify descriptor, so a change
// wakes the main loop even while it waits for window messages only. Only finished writes
// (a file closed after writing, or renamed or removed) count: an editor's half-written file is
// never taken.
class FolderWatchLinux final : public FolderWatch {
 public:
  explicit FolderWatchLinux(WakeSignal& wake);
  FolderWatchLinux(const FolderWatchLinux&) = delete;
  FolderWatchLinux& operator=(const FolderWatchLinux&) = delete;
  ~FolderWatchLinux() override;

  void watch(const std::vector<std::string>& folders) override;
  bool takeChanged() override { return changed_.exchange(false, std::memory_order_relaxed); }

 private:
  void waitForChanges();

  WakeSignal& wake_;
  int inotify_ = -1;
  int stop_ = -1;  // an eventfd that ends the thread's wait
  std::atomic<bool> changed_{false};
  std::thread thread_;
};
