// Measures the serial link through a real pseudo-terminal: how long a byte
// takes from the device's write to the parser's store, and how much processor
// time the reader thread uses for a device streaming at 25 Hz and at 200 Hz.
// Prints the figures; run it on an otherwise idle machine.

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/posix/posix_serial.h"
#include "platform/posix/posix_sleeper.h"
#include "platform/posix/posix_wake_signal.h"
#include "sensor/sensor_link.h"
#include "sensor/serial_reader.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A device on a fresh pseudo-terminal linked as com<number>, and a link
// connected to it. The reader thread never ends, so nothing here is freed.
struct ConnectedDevice {
  int device = -1;
  SensorLink* link = nullptr;
  std::string readerTask;  // the reader thread's folder in /proc/self/task
};

std::vector<std::string> tasksOfProcess() {
  std::vector<std::string> tasks;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
    tasks.push_back(entry.path().string());
  }
  std::sort(tasks.begin(), tasks.end());
  return tasks;
}

ConnectedDevice connect(int number) {
  ConnectedDevice connected;
  connected.device = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ::grantpt(connected.device);
  ::unlockpt(connected.device);
  std::filesystem::create_symlink(::ptsname(connected.device), "com" + std::to_string(number));
  connected.link = new SensorLink();
  const std::vector<std::string> before = tasksOfProcess();
  openPort(*connected.link, number, *new SerialPortPosix(), *new SleeperPosix(),
           *new WakeSignalPosix());
  if (connected.link->connected.load() != 1) {
    std::fprintf(stderr, "cannot connect to the pseudo-terminal\n");
    std::exit(1);
  }
  // The one thread that connecting started.
  const std::vector<std::string> after = tasksOfProcess();
  std::vector<std::string> started;
  std::set_difference(after.begin(), after.end(), before.begin(), before.end(),
                      std::back_inserter(started));
  if (started.size() != 1) {
    std::fprintf(stderr, "cannot find the reader thread\n");
    std::exit(1);
  }
  connected.readerTask = started.front();
  return connected;
}

std::string frame(int counter) {
  return "!1023.5,998.25,1010.75,1002.5,987.25,1015.5,1001.75,995.5," + std::to_string(counter) +
         "\r\n";
}

void writeAll(int fd, const std::string& bytes) {
  if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    std::perror("write");
    std::exit(1);
  }
}

// The processor time a thread of this process has used, from the scheduler's own count.
std::chrono::nanoseconds threadCpuTime(const std::string& task) {
  std::ifstream schedstat(task + "/schedstat");
  long long nanoseconds = 0;
  schedstat >> nanoseconds;
  return std::chrono::nanoseconds(nanoseconds);
}

double microseconds(std::chrono::nanoseconds duration) {
  return std::chrono::duration<double, std::micro>(duration).count();
}

// From the write of a frame's last byte to the parser's store of its counter.
void measureLatency() {
  const ConnectedDevice connected = connect(1);
  constexpr int kSamples = 2000;
  std::vector<std::chrono::nanoseconds> latencies;
  latencies.reserve(kSamples);
  for (int counter = 1; counter <= kSamples; ++counter) {
    const std::string bytes = frame(counter);
    writeAll(connected.device, bytes.substr(0, bytes.size() - 3));
    std::this_thread::sleep_for(1ms);  // the reader is idle in its wait again
    const auto start = Clock::now();
    writeAll(connected.device, bytes.substr(bytes.size() - 3));
    // Yields while waiting, so that on a small machine the kernel's tty work
    // and the reader are not kept off the processor by this loop.
    while (connected.link->frameCounter.load(std::memory_order_relaxed) !=
           static_cast<float>(counter)) {
      std::this_thread::yield();
    }
    latencies.push_back(Clock::now() - start);
  }
  std::sort(latencies.begin(), latencies.end());
  std::printf(
      "byte arrival to parser through a pty (%d frames): median %.1f us, p99 %.1f us, "
      "max %.1f us\n",
      kSamples, microseconds(latencies[kSamples / 2]), microseconds(latencies[kSamples * 99 / 100]),
      microseconds(latencies.back()));
}

// The reader thread's processor time while a device streams at `rate` Hz.
void measureReaderLoad(int number, int rate) {
  const ConnectedDevice connected = connect(number);
  constexpr auto kDuration = 5s;
  const auto period = std::chrono::nanoseconds(1s) / rate;
  const auto cpuBefore = threadCpuTime(connected.readerTask);
  const auto start = Clock::now();
  int frames = 0;
  for (auto next = start; next - start < kDuration; next += period) {
    std::this_thread::sleep_until(next);
    writeAll(connected.device, frame(++frames));
  }
  while (connected.link->frameCounter.load(std::memory_order_relaxed) !=
         static_cast<float>(frames)) {
    std::this_thread::sleep_for(1ms);
  }
  const auto elapsed = Clock::now() - start;
  const auto cpu = threadCpuTime(connected.readerTask) - cpuBefore;
  std::printf(
      "reader thread at %3d Hz (%zu-byte frames, %d frames): %.3f %% of one core, "
      "%.1f us per frame\n",
      rate, frame(frames).size(), frames, 100.0 * microseconds(cpu) / microseconds(elapsed),
      microseconds(cpu) / frames);
}

}  // namespace

int main() {
  char folder[] = "/tmp/veltrad-bench-XXXXXX";
  if (::mkdtemp(folder) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  std::filesystem::current_path(folder);
  measureLatency();
  measureReaderLoad(2, 25);
  measureReaderLoad(3, 200);
  std::filesystem::current_path("/");
  std::filesystem::remove_all(folder);
  return 0;
}
