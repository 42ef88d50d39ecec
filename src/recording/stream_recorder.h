#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

class StreamTap;

// Records what the serial reader hands to `tap` into a file of its own thread, so the main
// loop never waits for the disk: making the folder, opening, writing and closing all happen
// there. A folder that cannot be made, a file that cannot be written or a full disk stops the
// recording with one line on stderr; everything else goes on. Started and stopped on the main
// thread.
class StreamRecorder {
 public:
  enum class State { kIdle, kRecording, kFinishing, kFailed };

  explicit StreamRecorder(StreamTap& tap) : tap_(tap) {}
  // Stops a recording still running and waits for its writer.
  ~StreamRecorder();
  StreamRecorder(const StreamRecorder&) = delete;
  StreamRecorder& operator=(const StreamRecorder&) = delete;

  // Starts recording into `folder`/`fileName` (a file that exists gets a number added); false
  // while an earlier recording is still being finished.
  bool start(const std::filesystem::path& folder, const std::string& fileName);
  // Stops taking bytes; the writer writes what it holds and closes the file by itself.
  void stop();

  State state() const;
  // The file being or last written (UTF-8, relative to the working folder as given).
  std::string fileName() const;
  // Bytes of the device written so far.
  std::uint64_t bytesWritten() const { return bytesWritten_.load(std::memory_order_relaxed); }
  // Why the last recording failed, once it did, as the line on stderr says it.
  std::string failure() const;

 private:
  // `startNs`: the arming, on the steady clock the blocks' arrivals are stamped with.
  void write(std::filesystem::path folder, std::string fileName, std::int64_t startNs);
  void fail(const std::string& line);
  void setFileName(std::string name);
  // Joins a writer that has finished.
  void reap();

  StreamTap& tap_;
  std::thread writer_;
  // The writer may add a number to the name; the main thread shows it.
  mutable std::mutex fileNameLock_;
  std::string fileName_;
  std::atomic<bool> stopRequested_{false};
  std::atomic<bool> writerDone_{true};
  std::atomic<bool> failed_{false};
  std::atomic<std::uint64_t> bytesWritten_{0};
  // Written by the writer before failed_ is set (release), read after it (acquire).
  std::string failure_;
};

// The file name of a recording started at `time` (local time): "2026-12-14_06-05-33.rec".
std::string recordingFileName(std::time_t time);
