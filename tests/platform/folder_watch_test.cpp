// The inotify watch on real folders: what an editor or another program does to a settings file
// ends the main loop's wait, from the watch's own thread.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "platform/linux/linux_folder_watch.h"
#include "platform/wake_signal.h"

namespace {

namespace fs = std::filesystem;

class CountingWake final : public WakeSignal {
 public:
  void raise() override { raised.fetch_add(1); }
  std::atomic<int> raised{0};
};

// Whether `condition` holds within a few seconds (a loaded machine may be slow to deliver).
bool eventually(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

TEST(FolderWatchLinux, WritesRenamesAndNewFoldersEndTheLoopsWait) {
  const fs::path folder = fs::temp_directory_path() / "veltrad-folder-watch";
  fs::remove_all(folder);
  fs::create_directories(folder);
  const fs::path profiles = folder / "profiles";
  CountingWake wake;
  FolderWatchLinux watch(wake);
  watch.watch({folder.string(), profiles.string()});
  EXPECT_FALSE(watch.takeChanged());

  std::ofstream(folder / "veltrad.ini") << "[param]\nwalkFThreshold=0.12\n";
  EXPECT_TRUE(eventually([&] { return watch.takeChanged(); })) << "a file written and closed";
  EXPECT_GT(wake.raised.load(), 0);

  std::ofstream(folder / "veltrad.ini.new") << "[osc]\nenabled=1\n";
  EXPECT_TRUE(eventually([&] { return watch.takeChanged(); }));
  fs::rename(folder / "veltrad.ini.new", folder / "veltrad.ini");
  EXPECT_TRUE(eventually([&] { return watch.takeChanged(); })) << "a file renamed over";

  // The profiles folder, missing when first named, is made: seen in its parent, then watched
  // once named again.
  fs::create_directory(profiles);
  EXPECT_TRUE(eventually([&] { return watch.takeChanged(); }));
  watch.watch({folder.string(), profiles.string()});
  std::ofstream(profiles / "game.ini") << "[match]\nexe=game\n";
  EXPECT_TRUE(eventually([&] { return watch.takeChanged(); })) << "a file in the new folder";
  EXPECT_FALSE(watch.takeChanged()) << "taken once";
  fs::remove_all(folder);
}

}  // namespace
