/*
 * Records the device's byte stream to a file on a thread of its own, while the caller's thread
 * only arms and disarms the tap and reads atomics. start arms the tap and runs write, which picks
 * a file name not yet taken and, every period, drains the tap's blocks into the recording format
 * and flushes them. stop disarms the tap and sets stopRequested_, and the writer ends after one
 * more drain. writerDone_ marks the end of the thread, which the next start or the destructor then
 * joins. failed_ and failure_ carry a failure to state() and failure().
 */
#include "recording/stream_recorder.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <memory>
#include <system_error>
#include <utility>

#include "common/report_line.h"
#include "recording/recording_format.h"
#include "sensor/stream_tap.h"

namespace {

// How often the writer looks for new blocks and pushes what it wrote to the disk.
constexpr auto kWritePeriod = std::chrono::milliseconds(20);

// The deleter lets unique_ptr close the file on every early return.
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

std::string reasonOf(int error) {
  return std::error_code(error, std::generic_category()).message();
}

std::int64_t steadyNowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

// Stopping, then joining, makes destruction wait for the writer's last drain and close.
StreamRecorder::~StreamRecorder() {
  stop();
  if (writer_.joinable()) {
    writer_.join();
  }
}

bool StreamRecorder::start(const std::filesystem::path& folder, const std::string& fileName) {
  // A finished writer must be joined before writer_ is assigned again, since assigning to a
  // joinable std::thread calls std::terminate.
  reap();
  // A writer that is still running makes start return false and change nothing.
  if (!writerDone_.load(std::memory_order_acquire)) {
    return false;
  }
  // Until the writer picks a free name, fileName() returns the name asked for.
  setFileName((folder / fileName).generic_string());
  stopRequested_.store(false);
  failed_.store(false);
  bytesWritten_.store(0);
  writerDone_.store(false);
  // Times count from the arming, so the first block's time is how long the device was silent;
  // taken here, not by the thread, which may start after the first blocks arrived.
  const std::int64_t startNs = steadyNowNs();
  tap_.arm();
  writer_ = std::thread([this, folder, fileName, startNs] { write(folder, fileName, startNs); });
  return true;
}

void StreamRecorder::stop() {
  // Nothing happens when no writer runs or a stop was already asked.
  if (writerDone_.load(std::memory_order_acquire) || stopRequested_.load()) {
    return;
  }
  tap_.disarm();
  stopRequested_.store(true, std::memory_order_release);
}

StreamRecorder::State StreamRecorder::state() const {
  // A failure is checked before idle, so a failed recording still reads as failed after its writer
  // ended, until the next start.
  if (failed_.load(std::memory_order_acquire)) {
    return State::kFailed;
  }
  if (writerDone_.load(std::memory_order_acquire)) {
    return State::kIdle;
  }
  return stopRequested_.load(std::memory_order_acquire) ? State::kFinishing : State::kRecording;
}

std::string StreamRecorder::fileName() const {
  const std::lock_guard lock(fileNameLock_);
  return fileName_;
}

void StreamRecorder::setFileName(std::string name) {
  const std::lock_guard lock(fileNameLock_);
  fileName_ = std::move(name);
}

std::string StreamRecorder::failure() const {
  // failure_ is a plain string, read only after the acquire load sees failed_, which fail sets
  // with release after writing failure_.
  return failed_.load(std::memory_order_acquire) ? failure_ : std::string();
}

void StreamRecorder::reap() {
  // Only a writer that has ended is joined, so the join does not wait on a recording.
  if (writer_.joinable() && writerDone_.load(std::memory_order_acquire)) {
    writer_.join();
  }
}

void StreamRecorder::fail(const std::string& line) {
  // The tap stops collecting blocks that no one will take any more.
  tap_.disarm();
  failure_ = line;
  reportLine("recording", "stopped, " + line);
  failed_.store(true, std::memory_order_release);
}

// The writer thread: everything that touches the disk.
void StreamRecorder::write(std::filesystem::path folder, std::string fileName,
                           std::int64_t startNs) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  std::filesystem::path path = folder / fileName;
  // When "x.rec" exists, "x-2.rec" is tried, then "x-3.rec", and so on.
  for (int copy = 2; std::filesystem::exists(path, error); ++copy) {
    path = folder / (std::filesystem::path(fileName).stem().string() + "-" + std::to_string(copy) +
                     std::filesystem::path(fileName).extension().string());
  }
  setFileName(path.generic_string());
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.string().c_str(), "wb"));
  if (!file) {
    fail("cannot create " + path.generic_string() + ": " + reasonOf(errno));
    writerDone_.store(true, std::memory_order_release);
    return;
  }
  // The first line goes out with the first write.
  std::string out(kRecordingFirstLine);
  StreamTap::Block block;
  for (;;) {
    // Read before taking: once stop was asked, no block comes in after the last take.
    const bool stopping = stopRequested_.load(std::memory_order_acquire);
    std::uint64_t taken = 0;
    while (tap_.take(block)) {
      // Nanoseconds are turned into whole microseconds since the arming, dividing by 1000 and
      // dropping the rest.
      appendRecordedBlock(out, (block.arrivalNs - startNs) / 1000, block.bytes);
      taken += block.bytes.size();
    }
    // Flushing every period keeps at most one period's blocks unwritten if the program dies.
    if (!out.empty() && (std::fwrite(out.data(), 1, out.size(), file.get()) != out.size() ||
                         std::fflush(file.get()) != 0)) {
      fail("cannot write " + path.generic_string() + ": " + reasonOf(errno));
      break;
    }
    out.clear();
    // Bytes are counted only after their write and flush succeeded.
    bytesWritten_.fetch_add(taken, std::memory_order_relaxed);
    if (stopping) {
      // release() hands the file over, so the deleter does not close it a second time, and the
      // result of fclose is checked.
      if (std::fclose(file.release()) != 0) {
        fail("cannot write " + path.generic_string() + ": " + reasonOf(errno));
      }
      break;
    }
    std::this_thread::sleep_for(kWritePeriod);
  }
  writerDone_.store(true, std::memory_order_release);
}

std::string recordingFileName(std::time_t time) {
  // The fixed name is kept when localtime fails; the stamped name, with a four-digit year, needs
  // 24 bytes with its terminator.
  char name[32] = "recording.rec";
  if (const std::tm* local = std::localtime(&time)) {
    std::strftime(name, sizeof name, "%Y-%m-%d_%H-%M-%S.rec", local);
  }
  return name;
}
