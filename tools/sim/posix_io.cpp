#include "posix_io.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <thread>

namespace {

volatile sig_atomic_t stopSignal = 0;

void onStopSignal(int) {
  stopSignal = 1;
}

std::string describe(const char* what) {
  return std::string(what) + ": " + std::strerror(errno);
}

}  // namespace

std::unique_ptr<PtyDevice> PtyDevice::open(const std::string& linkName, std::string& error) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0) {
    error = describe("posix_openpt");
    return nullptr;
  }
  const char* name = nullptr;
  if (grantpt(master) != 0 || unlockpt(master) != 0 || (name = ptsname(master)) == nullptr) {
    error = describe("pseudo-terminal setup");
    ::close(master);
    return nullptr;
  }
  std::string slavePath = name;

  // Raw mode is set on the slave side, where the reader's line discipline
  // works. Closing the slave again puts the master in the hang-up state that
  // write() uses to tell whether anyone has the port open.
  const int slave = ::open(slavePath.c_str(), O_RDWR | O_NOCTTY);
  termios settings{};
  if (slave < 0 || tcgetattr(slave, &settings) != 0) {
    error = describe(slavePath.c_str());
    if (slave >= 0) {
      ::close(slave);
    }
    ::close(master);
    return nullptr;
  }
  cfmakeraw(&settings);
  cfsetispeed(&settings, B115200);
  cfsetospeed(&settings, B115200);
  tcsetattr(slave, TCSANOW, &settings);
  ::close(slave);
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);

  struct stat existing {};
  if (lstat(linkName.c_str(), &existing) == 0) {
    if (!S_ISLNK(existing.st_mode)) {
      error = linkName + " exists and is not a link; not replacing it";
      ::close(master);
      return nullptr;
    }
    ::unlink(linkName.c_str());
  }
  if (symlink(slavePath.c_str(), linkName.c_str()) != 0) {
    error = describe(linkName.c_str());
    ::close(master);
    return nullptr;
  }
  return std::unique_ptr<PtyDevice>(new PtyDevice(master, std::move(slavePath), linkName));
}

PtyDevice::PtyDevice(int master, std::string slavePath, std::string linkName)
    : master_(master), slavePath_(std::move(slavePath)), linkName_(std::move(linkName)) {}

PtyDevice::~PtyDevice() {
  // Another simulator may have taken the name over since; leave its link.
  std::array<char, 4096> target{};
  const ssize_t length = readlink(linkName_.c_str(), target.data(), target.size() - 1);
  if (length >= 0 && std::string_view(target.data(), length) == slavePath_) {
    ::unlink(linkName_.c_str());
  }
  ::close(master_);
}

bool PtyDevice::hasReader() const {
  pollfd state{master_, POLLOUT, 0};
  return poll(&state, 1, 0) >= 0 && (state.revents & POLLHUP) == 0;
}

bool PtyDevice::waitForReader() const {
  // The hang-up state gives no event when it ends, so look again every 10 ms.
  while (!stopRequested()) {
    if (hasReader()) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

void PtyDevice::write(std::string_view bytes) {
  if (!hasReader()) {
    return;
  }
  while (!bytes.empty()) {
    const ssize_t written = ::write(master_, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      return;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

void installStopHandlers() {
  struct sigaction action {};
  action.sa_handler = onStopSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  signal(SIGPIPE, SIG_IGN);
}

bool stopRequested() {
  return stopSignal != 0;
}

bool standardInputIsTerminal() {
  return isatty(STDIN_FILENO) == 1;
}

struct TerminalKeys::Saved {
  termios settings;
};

TerminalKeys::TerminalKeys() : saved_(std::make_unique<Saved>()) {
  if (tcgetattr(STDIN_FILENO, &saved_->settings) != 0) {
    return;
  }
  termios keys = saved_->settings;
  keys.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  keys.c_cc[VMIN] = 0;
  keys.c_cc[VTIME] = 0;
  restore_ = tcsetattr(STDIN_FILENO, TCSANOW, &keys) == 0;
}

TerminalKeys::~TerminalKeys() {
  if (restore_) {
    tcsetattr(STDIN_FILENO, TCSANOW, &saved_->settings);
  }
}

std::string TerminalKeys::readUntil(std::chrono::steady_clock::time_point deadline) {
  using namespace std::chrono;
  std::string typed;
  while (!stopRequested()) {
    const auto left = duration_cast<milliseconds>(deadline - steady_clock::now()).count();
    pollfd input{STDIN_FILENO, POLLIN, 0};
    if (poll(&input, 1, static_cast<int>(left > 0 ? left : 0)) > 0) {
      std::array<char, 64> buffer;
      const ssize_t count = ::read(STDIN_FILENO, buffer.data(), buffer.size());
      if (count > 0) {
        typed.append(buffer.data(), static_cast<std::size_t>(count));
      }
    }
    if (!typed.empty() || steady_clock::now() >= deadline) {
      break;
    }
  }
  return typed;
}
