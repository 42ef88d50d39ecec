/*
 * Starts one Xvfb process for the whole test process on the first call of privateXServer and stops
 * it when the process exits. The constructor hands Xvfb the write end of a pipe through
 * -displayfd, waits for the display number it writes there, and sets DISPLAY to it; any failure
 * leaves the name empty.
 */
#include "xvfb_server.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

extern char** environ;

namespace {

constexpr auto kStartDeadline = std::chrono::seconds(30);

class XvfbProcess {
 public:
  XvfbProcess() {
    int fds[2];
    if (pipe(fds) != 0) {
      return;
    }
    const std::string writeEnd = std::to_string(fds[1]);
    const char* argv[] = {"Xvfb",      "-displayfd", writeEnd.c_str(),
                          "-screen",   "0",          "1280x800x24",
                          "-nolisten", "tcp",        nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only the parent reads the pipe, so the child gets no copy of the read end.
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    const int failed =
        posix_spawnp(&pid_, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    // Once the parent drops its write end, Xvfb holds the only one, so if it exits without
    // writing, read sees end of file and readLine returns at once instead of waiting out the
    // deadline.
    close(fds[1]);
    if (failed != 0) {
      pid_ = 0;
      close(fds[0]);
      return;
    }
    std::string number = readLine(fds[0]);
    close(fds[0]);
    if (!number.empty()) {
      display_ = ":" + number;
      setenv("DISPLAY", display_.c_str(), 1);
    }
  }

  ~XvfbProcess() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }

  const std::string& display() const { return display_; }

 private:
  // The display number the server writes once it is ready; empty if it does
  // not within the deadline.
  static std::string readLine(int fd) {
    const auto deadline = std::chrono::steady_clock::now() + kStartDeadline;
    std::string line;
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd entry{fd, POLLIN, 0};
      // The 100 ms poll timeout lets the loop recheck the 30 s deadline even while nothing
      // arrives.
      if (poll(&entry, 1, 100) <= 0) {
        continue;
      }
      char c = 0;
      // Zero bytes means end of file and a negative count an error; either gives an empty name.
      if (read(fd, &c, 1) != 1) {
        return {};
      }
      if (c == '\n') {
        return line;
      }
      line += c;
    }
    return {};
  }

  pid_t pid_ = 0;
  std::string display_;
};

}  // namespace

const std::string& privateXServer() {
  // A function-local static is built once, on the first call, and destroyed at process exit, and
  // that destruction is what terminates and reaps the server.
  static const XvfbProcess server;
  return server.display();
}
