#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/folder_watch.h"

class WakeSignal;

// Folders watched with change notifications (file names, sizes and write times). A thread of its
// own waits on them, so a change wakes the main loop even while it waits for window messages
// only.
class FolderWatchWin32 final : public FolderWatch {
 public:
  explicit FolderWatchWin32(WakeSignal& wake);
  FolderWatchWin32(const FolderWatchWin32&) = delete;
  FolderWatchWin32& operator=(const FolderWatchWin32&) = delete;
  ~FolderWatchWin32() override;

  void watch(const std::vector<std::string>& folders) override;
  bool takeChanged() override { return changed_.exchange(false, std::memory_order_relaxed); }

 private:
  void waitForChanges();

  WakeSignal& wake_;
  void* stop_ = nullptr;     // an event that ends the thread
  void* renewed_ = nullptr;  // an event that makes the thread wait on the folders now watched
  std::mutex mutex_;         // guards the two lists below
  std::vector<std::string> names_;
  std::vector<void*> notifications_;
  std::atomic<bool> changed_{false};
  std::thread thread_;
};
