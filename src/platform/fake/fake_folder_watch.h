#pragma once

#include <string>
#include <vector>

#include "platform/folder_watch.h"

// Folders as the test changes them: the test writes the files itself, then calls changed().
class FolderWatchFake final : public FolderWatch {
 public:
  void watch(const std::vector<std::string>& folders) override {
    watched.insert(watched.end(), folders.begin(), folders.end());
  }

  bool takeChanged() override {
    const bool was = pending_;
    pending_ = false;
    return was;
  }

  // Something changed in a watched folder; taken by the next takeChanged().
  void changed() { pending_ = true; }

  std::vector<std::string> watched;

 private:
  bool pending_ = false;
};
