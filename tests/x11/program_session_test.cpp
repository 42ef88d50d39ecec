// The real program as a user runs it, on a private X server: ended by signals, by the close box,
// by losing its X server; started a second time. Whatever it was told in its settings file is in
// that file, rewritten, afterwards.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "file_text.h"
#include "locomotion/walk_state.h"
#include "settings/settings_file.h"
#include "x11_server.h"

namespace {

namespace fs = std::filesystem;

// Port 250 names no device: the program runs disconnected.
constexpr char kUserSettings[] = "[param]\ncomID=250\nthresholdFL=-33.5\nnumStep=812\n";

// What the program writes at its end when it started from kUserSettings.
std::string savedUserSettings() {
  WalkState state;
  loadSettingsFromText(state, kUserSettings);
  return settingsFileText(state);
}

// The abstract socket of the single-instance guard is named per user and per network
// namespace: a namespace of the test's own keeps other copies on this machine out of the way.
bool enterPrivateNetwork() {
  if (::unshare(CLONE_NEWNET) != 0) {
    return false;
  }
  const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  ifreq loopback{};
  std::snprintf(loopback.ifr_name, sizeof loopback.ifr_name, "lo");
  loopback.ifr_flags = IFF_UP | IFF_LOOPBACK | IFF_RUNNING;
  ::ioctl(fd, SIOCSIFFLAGS, &loopback);
  ::close(fd);
  return true;
}

// One start of the program in `folder`, its stderr kept in `stderrFile` (or closed when that is
// empty, as `2>&-` starts it).
class Program {
 public:
  Program(const fs::path& folder, const std::string& display, const fs::path& stderrFile,
          const char* argument = nullptr) {
    pid_ = ::fork();
    if (pid_ == 0) {
      // A test process that dies takes the program with it: left running, it would hold the
      // test runner's output open and the run would never end.
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (::chdir(folder.c_str()) != 0) {
        ::_exit(126);
      }
      if (stderrFile.empty()) {
        ::close(STDERR_FILENO);
      } else {
        const int err = ::open(stderrFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        ::dup2(err, STDERR_FILENO);
      }
      ::setenv("DISPLAY", display.c_str(), 1);
      // The start with the session goes to the test's folder, never the user's, and is made
      // from the desktop entry installed there first.
      ::setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
      ::setenv("XDG_DATA_DIRS", ((folder / "share").string() + ":/usr/share").c_str(), 1);
      // The program leaves its platform services to the end of the process on purpose.
      const char* asan = std::getenv("ASAN_OPTIONS");
      ::setenv("ASAN_OPTIONS",
               (std::string(asan != nullptr ? asan : "") + ":detect_leaks=0").c_str(), 1);
      ::execl(VELTRAD_PATH, VELTRAD_PATH, argument, static_cast<char*>(nullptr));
      ::_exit(127);
    }
  }
  ~Program() {
    if (pid_ > 0 && !status_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  void signal(int number) const { ::kill(pid_, number); }
  pid_t pid() const { return pid_; }

  // The exit code once the process ended within a generous deadline; -1 for a death by signal.
  std::optional<int> exitCode() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!status_ && std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    }
    return status_;
  }

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

class ProgramSession : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!enterPrivateNetwork()) {
      GTEST_SKIP() << "needs a network namespace of its own (run as root)";
    }
    char pattern[] = "/tmp/veltrad-session-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    folder = pattern;
    std::ofstream(folder / "veltrad.ini", std::ios::binary) << kUserSettings;
    server = std::make_unique<XvfbServer>();
    ASSERT_FALSE(server->name().empty());
    probe = openProbe(server->name());
    ASSERT_NE(probe, nullptr);
  }
  void TearDown() override {
    if (probe != nullptr) {
      XCloseDisplay(probe);
    }
    if (!folder.empty()) {
      fs::remove_all(folder);
    }
  }

  std::unique_ptr<Program> start(bool closedStderr = false, const char* argument = nullptr) {
    return std::make_unique<Program>(folder, server->name(),
                                     closedStderr ? fs::path() : folder / "stderr.txt", argument);
  }

  // The top-level window titled `title`, once it is on screen; 0 if it never is.
  Window viewable(const std::string& title) {
    Window found = 0;
    waitUntil(
        [&] {
          found = findWindow(probe, [&](Window w) {
            return windowName(probe, w) == title && isViewable(probe, w);
          });
          return found != 0;
        },
        std::chrono::seconds(30));
    return found;
  }

  fs::path folder;
  std::unique_ptr<XvfbServer> server;
  Display* probe = nullptr;
};

TEST_F(ProgramSession, TerminationSignalsEndItLikeTheTrayMenusExitAndSave) {
  for (const int number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2}) {
    SCOPED_TRACE(number);
    std::ofstream(folder / "veltrad.ini", std::ios::binary) << kUserSettings;
    auto program = start();
    ASSERT_NE(viewable("Veltrad"), 0u);
    program->signal(number);
    EXPECT_EQ(program->exitCode(), 0);
    EXPECT_EQ(fileText(folder / "veltrad.ini"), savedUserSettings());
    XSync(probe, False);
    EXPECT_EQ(findWindow(probe, [&](Window w) { return windowName(probe, w) == "Veltrad"; }), 0u)
        << "the window is gone";
  }
}

TEST_F(ProgramSession, WithoutATrayTheCloseBoxEndsItAndSaves) {
  auto program = start();
  const Window window = viewable("Veltrad");
  ASSERT_NE(window, 0u);
  sendCloseRequest(probe, window);
  EXPECT_EQ(program->exitCode(), 0);
  EXPECT_EQ(fileText(folder / "veltrad.ini"), savedUserSettings());
}

TEST_F(ProgramSession, LosingTheXServerSavesAndSaysWhatCouldNotBeReleased) {
  auto program = start();
  ASSERT_NE(viewable("Veltrad"), 0u);
  XCloseDisplay(probe);
  probe = nullptr;
  server.reset();
  EXPECT_EQ(program->exitCode(), 1);
  EXPECT_EQ(fileText(folder / "veltrad.ini"), savedUserSettings());
  const std::string errors = fileText(folder / "stderr.txt");
  const std::string line = "x11: lost the connection to the display";
  const std::size_t first = errors.find(line);
  EXPECT_NE(first, std::string::npos) << errors;
  EXPECT_EQ(errors.find(line, first + 1), std::string::npos) << errors;
}

// The docked tray icon of the program, once the tray host shows it; 0 if it never does. Its name
// is the tray tip, which also says why the port did not open.
Window dockedIcon(Display* probe) {
  Window icon = 0;
  waitUntil(
      [&] {
        icon = findWindow(probe, [&](Window w) {
          Window root = 0;
          Window parent = 0;
          Window* children = nullptr;
          unsigned count = 0;
          XQueryTree(probe, w, &root, &parent, &children, &count);
          if (children != nullptr) {
            XFree(children);
          }
          return windowName(probe, w).starts_with("KorvaneVeltrad") && parent != root &&
                 isViewable(probe, w);
        });
        return icon != 0;
      },
      std::chrono::seconds(30));
  return icon;
}

// The pixels of an area of a window (client coordinates), as the screen shows them.
std::vector<unsigned long> areaPixels(Display* probe, Window window, int left, int top, int width,
                                      int height) {
  std::vector<unsigned long> pixels;
  XImage* image = XGetImage(probe, window, left, top, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), AllPlanes, ZPixmap);
  if (image != nullptr) {
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        pixels.push_back(XGetPixel(image, x, y) & 0xFFFFFF);
      }
    }
    XDestroyImage(image);
  }
  return pixels;
}

// The pixels of a window's whole client area.
std::vector<unsigned long> windowPixels(Display* probe, Window window) {
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(probe, window, &attributes) == 0) {
    return {};
  }
  return areaPixels(probe, window, 0, 0, attributes.width, attributes.height);
}

// The program's popup menu: the override-redirect window on screen.
bool menuIsOpen(Display* probe) {
  return findWindow(probe, [&](Window w) {
           XWindowAttributes attributes{};
           return XGetWindowAttributes(probe, w, &attributes) != 0 &&
                  attributes.override_redirect != 0 && attributes.map_state == IsViewable;
         }) != 0;
}

// A walking platform on a pseudo-terminal linked as com250 in `folder`, sending frames at 25 Hz
// until destroyed.
class PlatformOnPty {
 public:
  explicit PlatformOnPty(const fs::path& folder) {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    ::grantpt(master_);
    ::unlockpt(master_);
    fs::create_symlink(::ptsname(master_), folder / "com250");
    sender_ = std::thread([this] {
      for (int counter = 1; !stop_; ++counter) {
        const std::string frame = "!0,0,0,0,0,0,0,0," + std::to_string(counter) + "\r\n";
        if (::write(master_, frame.data(), frame.size()) < 0) {
          return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
      }
    });
  }
  ~PlatformOnPty() {
    stop_ = true;
    sender_.join();
    ::close(master_);
  }
  PlatformOnPty(const PlatformOnPty&) = delete;
  PlatformOnPty& operator=(const PlatformOnPty&) = delete;

 private:
  int master_ = -1;
  std::atomic<bool> stop_{false};
  std::thread sender_;
};

// Telemetry records that arrive within `period` on the program's port.
int recordsWithin(int socket, std::chrono::milliseconds period) {
  char record[256];
  int count = 0;
  const auto end = std::chrono::steady_clock::now() + period;
  while (std::chrono::steady_clock::now() < end) {
    pollfd ready{socket, POLLIN, 0};
    if (::poll(&ready, 1, 10) > 0 && ::recv(socket, record, sizeof record, 0) > 0) {
      ++count;
    }
  }
  return count;
}

// While the tray menu is open the record keeps flowing, and a termination signal closes the
// menu and ends the program as it would otherwise, saving: at logout the session manager's
// SIGKILL follows soon.
TEST_F(ProgramSession, TheOpenTrayMenuNeitherStopsTheRecordNorAnEnd) {
  if (!onPath("wmsystemtray")) {
    GTEST_SKIP() << "no tray host: install wmsystemtray (scripts/install-deps)";
  }
  const int receiver = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(12345);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(receiver, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ChildProcess tray({"wmsystemtray", "-display", server->name(), "--non-wmaker"});
  ASSERT_TRUE(tray.started());
  PlatformOnPty device(folder);
  auto program = start();
  ASSERT_NE(viewable("Veltrad"), 0u);
  const Window icon = dockedIcon(probe);
  ASSERT_NE(icon, 0u);
  ASSERT_GT(recordsWithin(receiver, std::chrono::milliseconds(500)), 0) << "connected";

  const Point at = rootPosition(probe, icon);
  XTestFakeMotionEvent(probe, -1, at.x + 4, at.y + 4, 0);
  XTestFakeButtonEvent(probe, 3, True, 0);
  XTestFakeButtonEvent(probe, 3, False, 0);
  XSync(probe, False);
  ASSERT_TRUE(waitUntil([&] { return menuIsOpen(probe); }, std::chrono::seconds(10)));

  const int records = recordsWithin(receiver, std::chrono::seconds(1));
  EXPECT_TRUE(menuIsOpen(probe));
  // A pass a millisecond, as with the menu closed; at the least one for each device frame.
  EXPECT_GE(records, 25);

  program->signal(SIGTERM);
  EXPECT_EQ(program->exitCode(), 0);
  EXPECT_EQ(fileText(folder / "veltrad.ini"), savedUserSettings());
  EXPECT_FALSE(menuIsOpen(probe));
  ::close(receiver);
}

TEST_F(ProgramSession, ASecondStartBringsBackTheHiddenWindowOfTheFirst) {
  if (!onPath("wmsystemtray")) {
    GTEST_SKIP() << "no tray host: install wmsystemtray (scripts/install-deps)";
  }
  ChildProcess tray({"wmsystemtray", "-display", server->name(), "--non-wmaker"});
  ASSERT_TRUE(tray.started());
  auto first = start();
  const Window window = viewable("Veltrad");
  ASSERT_NE(window, 0u);
  // Closing hides to the tray only once the tray shows the icon.
  ASSERT_NE(dockedIcon(probe), 0u);
  sendCloseRequest(probe, window);
  ASSERT_TRUE(waitUntil([&] { return !isViewable(probe, window); }, std::chrono::seconds(30)));

  auto second = start();
  EXPECT_TRUE(waitUntil([&] { return isViewable(probe, window); }, std::chrono::seconds(30)));
  // The refused start waits on its message; it has nothing to save.
  second->signal(SIGTERM);
  second->exitCode();
  first->signal(SIGTERM);
  EXPECT_EQ(first->exitCode(), 0);
  EXPECT_EQ(fileText(folder / "veltrad.ini"), savedUserSettings());
}

constexpr int kSimulatedPort = 7;
constexpr std::uint16_t kOscPort = 9000;
constexpr std::uint16_t kTelemetryPort = 12345;
using Clock = std::chrono::steady_clock;

// veltrad-sim on a pseudo-terminal linked as com7 in `folder`: walking from its third second on,
// or playing the script `scenario` (a file in `folder`) at `cadence` steps a second.
class WalkingPlatform {
 public:
  explicit WalkingPlatform(const fs::path& folder, const std::string& scenario = "walk",
                           const std::string& cadence = "1.8") {
    pid_ = ::fork();
    if (pid_ == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      const int devNull = ::open("/dev/null", O_RDWR);
      if (::chdir(folder.c_str()) != 0 || devNull < 0) {
        ::_exit(127);
      }
      for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        ::dup2(devNull, fd);
      }
      const std::string port = std::to_string(kSimulatedPort);
      ::execl(VELTRAD_SIM_PATH, VELTRAD_SIM_PATH, "--port", port.c_str(), "--scenario",
              scenario.c_str(), "--cadence", cadence.c_str(), "--truth", "truth.txt",
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
  }
  ~WalkingPlatform() { unplug(); }
  WalkingPlatform(const WalkingPlatform&) = delete;
  WalkingPlatform& operator=(const WalkingPlatform&) = delete;

  // Stalls (SIGSTOP) or goes on (SIGCONT).
  void signal(int number) const { ::kill(pid_, number); }
  void unplug() {
    if (pid_ > 0) {
      ::kill(pid_, SIGCONT);
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
  }

 private:
  pid_t pid_ = -1;
};

// A UDP socket on 127.0.0.1:`port` that keeps the last value of /input/Vertical of the OSC
// messages it hears, and counts the datagrams.
class Listener {
 public:
  explicit Listener(std::uint16_t port) : fd_(::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bound_ = ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  }
  ~Listener() { ::close(fd_); }
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

  bool bound() const { return bound_; }
  // Takes what arrived; the number of datagrams since the last call.
  int take() {
    int count = 0;
    char bytes[1024];
    for (ssize_t length; (length = ::recv(fd_, bytes, sizeof bytes, 0)) >= 0; ++count) {
      // "/input/Vertical" padded to 16 bytes, ",f" padded to 4, then the big-endian float.
      constexpr std::string_view kAddress("/input/Vertical\0,f\0\0", 20);
      if (length == 24 && std::string_view(bytes, 20) == kAddress) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, bytes + 20, 4);
        bits = ntohl(bits);
        std::memcpy(&vertical_, &bits, 4);
      }
    }
    return count;
  }
  float vertical() {
    take();
    return vertical_;
  }

 private:
  int fd_;
  bool bound_ = false;
  float vertical_ = 0.0f;
};

// The program walking on the simulated platform: in desktop mode it holds W down through XTest
// on the test's own X server, in VR mode it moves a VR app over OSC.
class ProgramWalking : public ProgramSession {
 protected:
  void useSettings(bool vrWithOsc, const std::string& oscHost = "127.0.0.1") {
    std::string text = "[param]\ncomID=" + std::to_string(kSimulatedPort) + "\n";
    if (vrWithOsc) {
      text += "[emulation]\nappMode=0\n[osc]\nenabled=1\nhost=" + oscHost +
              "\nport=" + std::to_string(kOscPort) + "\n";
    }
    std::ofstream(folder / "veltrad.ini", std::ios::binary) << text;
  }

  bool keyDown(KeySym key) {
    char keys[32];
    XQueryKeymap(probe, keys);
    const KeyCode code = XKeysymToKeycode(probe, key);
    return (keys[code / 8] & (1 << (code % 8))) != 0;
  }

  // Seconds until `condition` held, or a negative number when it did not within `limit`.
  static double secondsUntil(const std::function<bool()>& condition,
                             std::chrono::seconds limit = std::chrono::seconds(10)) {
    const auto start = Clock::now();
    if (!waitUntil(condition, limit, std::chrono::milliseconds(10))) {
      return -1.0;
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
  }

  std::unique_ptr<Program> startWalking(bool closedStderr = false) {
    platform = std::make_unique<WalkingPlatform>(folder);
    auto program = start(closedStderr);
    EXPECT_GE(secondsUntil([&] { return keyDown(XK_w); }, std::chrono::seconds(30)), 0.0)
        << "never walked";
    return program;
  }

  // The same in VR mode, once `app` sees it walk forward.
  std::unique_ptr<Program> startWalkingInVr(Listener& app) {
    useSettings(true);
    platform = std::make_unique<WalkingPlatform>(folder);
    auto program = start();
    EXPECT_TRUE(waitUntil([&] { return app.vertical() > 0.0f; }, std::chrono::seconds(30)))
        << "never walked";
    return program;
  }

  std::unique_ptr<WalkingPlatform> platform;
};

// A death by any signal lets go of W within half a second: through the guardian when the
// program could do nothing (SIGKILL), through its own ordered end otherwise, which also saves.
TEST_F(ProgramWalking, NoKeyStaysDownAfterTheProgramEndsByASignal) {
  for (const int number : {SIGKILL, SIGQUIT, SIGUSR1, SIGUSR2}) {
    SCOPED_TRACE(number);
    useSettings(false);
    auto program = startWalking();
    program->signal(number);
    const double released = secondsUntil([&] { return !keyDown(XK_w); });
    std::cout << "signal " << number << ": W up after " << released << " s\n";
    EXPECT_GE(released, 0.0) << "W stays down; " << fileText(folder / "stderr.txt");
    EXPECT_LT(released, 0.5);
    EXPECT_EQ(program->exitCode(), number == SIGKILL ? -1 : 0);
    if (number != SIGKILL) {
      EXPECT_NE(fileText(folder / "veltrad.ini").find("numStep="), std::string::npos);
      EXPECT_NE(fileText(folder / "veltrad.ini").find("\r\n"), std::string::npos) << "saved";
    }
    platform.reset();
  }
}

// A person steps on, stands, walks ten seconds at a slow 1.0 steps a second and stands again:
// W goes down once, stays down without a gap for the whole walk and goes up once the feet rest;
// nothing else is pressed.
TEST_F(ProgramWalking, HoldsWForTheWholeWalkAndNothingElse) {
  useSettings(false);
  std::ofstream(folder / "walk.txt") << "2 empty\n4 stand\n10 walk\n5 stand\n";
  platform = std::make_unique<WalkingPlatform>(folder, "walk.txt", "1.0");
  auto program = start();
  std::vector<std::pair<double, bool>> changes;  // seconds, W down
  bool other = false;
  bool down = false;
  const auto begin = Clock::now();
  // The longest this loop went without looking: a machine so busy that it starves the test
  // starves the program and the platform too, and their stall watches rightly let go.
  auto longestPause = std::chrono::milliseconds(0);
  auto looked = begin;
  while (Clock::now() - begin < std::chrono::seconds(24)) {
    if (keyDown(XK_w) != down) {
      down = !down;
      changes.emplace_back(std::chrono::duration<double>(Clock::now() - begin).count(), down);
    }
    other = other || keyDown(XK_a) || keyDown(XK_s) || keyDown(XK_d);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const auto now = Clock::now();
    longestPause =
        std::max(longestPause, std::chrono::duration_cast<std::chrono::milliseconds>(now - looked));
    looked = now;
  }
  const bool tooBusy = longestPause > std::chrono::milliseconds(150);
  if (changes.size() != 2u && tooBusy) {
    GTEST_SKIP() << "the machine held this test for " << longestPause.count()
                 << " ms: too busy to judge a walk in real time";
  }
  std::string seen;
  for (const auto& [at, isDown] : changes) {
    seen += isDown ? " down " : " up ";
    seen += std::to_string(at);
  }
  ASSERT_EQ(changes.size(), 2u) << "W pressed and released once:" << seen << "; "
                                << fileText(folder / "stderr.txt");
  const double heldFor = changes[1].first - changes[0].first;
  EXPECT_FALSE(other);
  program->signal(SIGTERM);
  EXPECT_EQ(program->exitCode(), 0);
  platform.reset();
  // The walk as the walker took it: from the first foot off to the landing the feet rest on.
  double walkStart = -1.0;
  double walkEnd = -1.0;
  std::istringstream truth(fileText(folder / "truth.txt"));
  for (std::string line; std::getline(truth, line);) {
    if (line.ends_with(" start walk")) {
      walkStart = std::stod(line);
    } else if (line.ends_with(" end walk")) {
      walkEnd = std::stod(line);
    }
  }
  ASSERT_GT(walkEnd, walkStart);
  const double walked = walkEnd - walkStart;
  std::cout << "walked " << walked << " s; W held " << heldFor << " s\n";
  // W goes down within 0.15 s of the first foot leaving and up within half a step (0.5 s) of the
  // feet coming to rest.
  if (tooBusy && (heldFor <= walked - 0.15 || heldFor >= walked + 0.5)) {
    GTEST_SKIP() << "the machine held this test for " << longestPause.count() << " ms";
  }
  EXPECT_GT(heldFor, walked - 0.15);
  EXPECT_LT(heldFor, walked + 0.5);
}

TEST_F(ProgramWalking, CtrlZLetsGoBeforeTheProgramStopsAndWalkingGoesOnAfterwards) {
  useSettings(false);
  auto program = startWalking();
  program->signal(SIGTSTP);
  const double released = secondsUntil([&] { return !keyDown(XK_w); });
  std::cout << "SIGTSTP: W up after " << released << " s\n";
  EXPECT_GE(released, 0.0) << "W stays down while the program is stopped";
  EXPECT_LT(released, 0.5);
  const fs::path stat = "/proc/" + std::to_string(program->pid()) + "/stat";
  EXPECT_TRUE(waitUntil([&] { return fileText(stat).find(") T ") != std::string::npos; }))
      << fileText(stat);
  program->signal(SIGCONT);
  EXPECT_GE(secondsUntil([&] { return keyDown(XK_w); }), 0.0) << "walking presses W again";
  program->signal(SIGTERM);
  EXPECT_EQ(program->exitCode(), 0);
  EXPECT_FALSE(keyDown(XK_w));
}

// A program that no longer runs at all (SIGSTOP, a debugger, a frozen cgroup) cannot let go by
// itself: the guardian sees its passes stop and lets go, and once it runs on, walking presses W
// again.
TEST_F(ProgramWalking, AStoppedProgramIsLetGoOfByTheGuardianAndWalksOnWhenContinued) {
  useSettings(false);
  auto program = startWalking();
  program->signal(SIGSTOP);
  const double released = secondsUntil([&] { return !keyDown(XK_w); });
  std::cout << "SIGSTOP: W up after " << released << " s\n";
  EXPECT_GE(released, 0.0) << "W stays down while the program is stopped";
  EXPECT_LT(released, 0.4);
  program->signal(SIGCONT);
  EXPECT_GE(secondsUntil([&] { return keyDown(XK_w); }), 0.0) << "walking presses W again";
  program->signal(SIGTERM);
  EXPECT_EQ(program->exitCode(), 0);
  EXPECT_FALSE(keyDown(XK_w));
  const std::string said = fileText(folder / "stderr.txt");
  EXPECT_NE(said.find("guardian: the program has not run for a quarter of a second"),
            std::string::npos)
      << said;
}

// Where /dev/uinput cannot be used (these machines' kernel has none), the gamepad and the uinput
// keys the settings file asks for cost one line each, naming the README section that says how to
// allow them; the program walks on with its keys through XTest.
TEST_F(ProgramWalking, WithoutUinputTheGamepadAndKeysCostALineEachAndXTestWalksOn) {
  if (::access("/dev/uinput", W_OK) == 0) {
    GTEST_SKIP() << "this system makes uinput devices; scripts/test-guest tests them";
  }
  useSettings(false);
  std::ofstream(folder / "veltrad.ini", std::ios::binary | std::ios::app)
      << "[gamepad]\nenabled=1\n[input]\nbackend=uinput\n";
  auto program = startWalking();
  program->signal(SIGTERM);
  EXPECT_EQ(program->exitCode(), 0);
  std::vector<std::string> lines;
  std::istringstream said(fileText(folder / "stderr.txt"));
  for (std::string line; std::getline(said, line);) {
    if (line.starts_with("uinput: ")) {
      lines.push_back(line);
    }
  }
  ASSERT_EQ(lines.size(), 2u) << fileText(folder / "stderr.txt");
  EXPECT_TRUE(lines[0].starts_with("uinput: no virtual keyboard (/dev/uinput: ")) << lines[0];
  EXPECT_TRUE(lines[1].starts_with("uinput: no virtual gamepad (/dev/uinput: ")) << lines[1];
  for (const std::string& line : lines) {
    EXPECT_TRUE(line.ends_with("(README, \"Keys and gamepad through uinput\")")) << line;
  }
  EXPECT_TRUE(fileText(folder / "veltrad.ini")
                  .ends_with("[gamepad]\r\nenabled=1\r\n[input]\r\nbackend=uinput\r\n"));
}

// The program's guardian process other than `other`, once it runs; 0 if it never does.
pid_t guardianOf(pid_t program, pid_t other = 0) {
  pid_t found = 0;
  waitUntil([&] {
    for (const auto& entry : fs::directory_iterator("/proc")) {
      const std::string name = entry.path().filename().string();
      if (name.find_first_not_of("0123456789") != std::string::npos) {
        continue;
      }
      const std::string stat = fileText(entry.path() / "stat");
      const auto nameEnd = stat.rfind(") ");
      if (stat.find(" (veltrad-guard) ") != std::string::npos && nameEnd != std::string::npos &&
          stat.compare(nameEnd + 2, 1, "Z") != 0 &&
          std::atol(stat.c_str() + nameEnd + 4) == program && std::atol(stat.c_str()) != other) {
        found = static_cast<pid_t>(std::atol(stat.c_str()));
        return true;
      }
    }
    return false;
  });
  return found;
}

// A pipe that went away is no reason to die: neither the guardian's (killed from outside) nor
// stderr's (the reader of `veltrad 2>&1 | logger` gone). The program lets go of W when the
// device goes (a key change, and a report line), runs on, and ends in order, saving.
TEST_F(ProgramWalking, APipeWhoseReaderWentAwayNeitherEndsItNorKeepsWDown) {
  for (const bool guardianKilled : {true, false}) {
    SCOPED_TRACE(guardianKilled ? "guardian killed" : "stderr's reader gone");
    useSettings(false);
    const fs::path errors = folder / "stderr.txt";
    fs::remove(errors);
    int reader = -1;
    if (!guardianKilled) {
      // The program's stderr is this pipe; its reader is ours, closed once the program walks.
      ASSERT_EQ(::mkfifo(errors.c_str(), 0600), 0);
      reader = ::open(errors.c_str(), O_RDONLY | O_NONBLOCK);
    }
    auto program = startWalking();
    if (guardianKilled) {
      const pid_t guardian = guardianOf(program->pid());
      ASSERT_NE(guardian, 0);
      ::kill(guardian, SIGKILL);
    } else {
      ::close(reader);
    }
    platform->unplug();
    const double released = secondsUntil([&] { return !keyDown(XK_w); });
    std::cout << (guardianKilled ? "guardian killed" : "stderr broken")
              << ": W up after the unplug in " << released << " s\n";
    EXPECT_GE(released, 0.0) << "W stays down";
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(::kill(program->pid(), 0), 0);
    int status = 0;
    EXPECT_EQ(::waitpid(program->pid(), &status, WNOHANG), 0)
        << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    program->signal(SIGTERM);
    EXPECT_EQ(program->exitCode(), 0);
    EXPECT_NE(fileText(folder / "veltrad.ini").find("\r\n"), std::string::npos) << "saved";
    if (guardianKilled) {
      const std::string said = fileText(errors);
      const std::string gone = "posix: the guardian (veltrad-guard) is gone;";
      EXPECT_NE(said.find(gone), std::string::npos) << said;
      EXPECT_EQ(said.find(gone, said.find(gone) + 1), std::string::npos) << "once: " << said;
    }
    fs::remove(errors);
    platform.reset();
  }
}

// A guardian killed from outside is said once and started again, and the new one lets go of W
// when the program then dies by SIGKILL.
TEST_F(ProgramWalking, AKilledGuardianIsStartedAgainAndLetsGoWhenTheProgramDies) {
  useSettings(false);
  auto program = startWalking();
  for (int kill = 0; kill < 2; ++kill) {
    const pid_t guardian = guardianOf(program->pid());
    ASSERT_NE(guardian, 0);
    ::kill(guardian, SIGKILL);
    // The guardian that replaces it must have lived long enough to be worth starting again.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    ASSERT_NE(guardianOf(program->pid(), guardian), 0) << "no new guardian";
  }
  program->signal(SIGKILL);
  const double released = secondsUntil([&] { return !keyDown(XK_w); });
  std::cout << "guardian killed twice, then the program: W up after " << released << " s\n";
  EXPECT_GE(released, 0.0) << "W stays down";
  EXPECT_LT(released, 0.5);
  const std::string said = fileText(folder / "stderr.txt");
  const std::string gone = "posix: the guardian (veltrad-guard) is gone; started it again\n";
  EXPECT_NE(said.find(gone), std::string::npos) << said;
  EXPECT_EQ(said.find(gone, said.find(gone) + 1), std::string::npos) << "once: " << said;
}

// Started with stderr closed, the report lines of an unplugged device must not land in the
// display connection (which would otherwise take descriptor 2).
TEST_F(ProgramWalking, AClosedStderrLeavesTheDisplayConnectionAlone) {
  useSettings(false);
  auto program = startWalking(true);
  platform->unplug();
  const double released = secondsUntil([&] { return !keyDown(XK_w) && !keyDown(XK_d); });
  std::cout << "2>&-: W and D up " << released << " s after the unplug\n";
  EXPECT_GE(released, 0.0);
  program->signal(SIGTERM);
  EXPECT_EQ(program->exitCode(), 0);
}

// The X server stops reading (SIGSTOP) while the user walks in VR mode, then the device stalls:
// the VR app is stopped all the same, by the watchdog if the loop is stuck in the display.
TEST_F(ProgramWalking, AStoppedXServerDoesNotKeepTheVrAppWalking) {
  Listener app(kOscPort);
  ASSERT_TRUE(app.bound());
  auto program = startWalkingInVr(app);
  ASSERT_FALSE(HasFailure());
  server->signal(SIGSTOP);
  std::this_thread::sleep_for(std::chrono::seconds(1));
  platform->signal(SIGSTOP);
  const double stopped = secondsUntil([&] { return app.vertical() == 0.0f; });
  std::cout << "X server stopped, device stalled: /input/Vertical 0 after " << stopped << " s\n";
  EXPECT_GE(stopped, 0.0);
  EXPECT_LT(stopped, 1.0);
  server->signal(SIGCONT);
  platform->signal(SIGCONT);
  program->signal(SIGTERM);
  EXPECT_EQ(program->exitCode(), 0);
}

// The X server stops (SIGSTOP) for four seconds while the user walks, in VR and in desktop mode:
// no pass waits on it, so the record and OSC go on at their pace and the watchdog has nothing to
// let go of; once the server runs on, the panel shows the walk again and W is still down.
TEST_F(ProgramWalking, AStoppedXServerHoldsUpNeitherTheRecordNorOsc) {
  Listener app(kOscPort);
  ASSERT_TRUE(app.bound());
  Listener records(kTelemetryPort);
  ASSERT_TRUE(records.bound());
  for (const bool vr : {true, false}) {
    SCOPED_TRACE(vr ? "VR mode" : "desktop mode");
    if (!vr) {
      useSettings(false);
    }
    auto program = vr ? startWalkingInVr(app) : startWalking();
    ASSERT_FALSE(HasFailure());
    const Window panel = viewable("Veltrad");
    ASSERT_NE(panel, 0u);
    const std::vector<unsigned long> before = windowPixels(probe, panel);
    // Counted every tenth of a second, before the socket's buffer overflows.
    float slowest = 1.0f;
    const auto recordsPerSecond = [&](int seconds) {
      records.take();
      int count = 0;
      for (int tenth = 0; tenth < seconds * 10; ++tenth) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        count += records.take();
        slowest = std::min(slowest, app.vertical());
      }
      return count / seconds;
    };
    std::cout << "X server running: " << recordsPerSecond(1) << " records per second\n";
    server->signal(SIGSTOP);
    // Long enough for the server's socket to fill, had the program gone on drawing into it.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    slowest = 1.0f;
    const int perSecond = recordsPerSecond(3);
    server->signal(SIGCONT);
    std::cout << "X server stopped: " << perSecond
              << " records per second, /input/Vertical at least " << slowest << "\n";
    // A pass a millisecond on an idle machine; held up by the display, none at all.
    EXPECT_GT(perSecond, 20);
    if (vr) {
      EXPECT_GT(slowest, 0.0f) << "the VR app was stopped while the user walked";
    } else {
      EXPECT_GE(secondsUntil([&] { return keyDown(XK_w); }), 0.0);
    }
    EXPECT_TRUE(
        waitUntil([&] { return windowPixels(probe, panel) != before; }, std::chrono::seconds(10)))
        << "the panel did not catch up";
    program->signal(SIGTERM);
    EXPECT_EQ(program->exitCode(), 0);
  }
}

// The X server dies while the user walks in VR mode: the program ends at once, and the guardian
// stops the VR app it left walking.
TEST_F(ProgramWalking, ALostXServerDoesNotKeepTheVrAppWalking) {
  Listener app(kOscPort);
  ASSERT_TRUE(app.bound());
  auto program = startWalkingInVr(app);
  ASSERT_FALSE(HasFailure());
  XCloseDisplay(probe);
  probe = nullptr;
  server->signal(SIGKILL);
  EXPECT_EQ(program->exitCode(), 1);
  const double stopped = secondsUntil([&] { return app.vertical() == 0.0f; });
  std::cout << "X server killed: /input/Vertical 0 " << stopped << " s after the program ended\n";
  EXPECT_GE(stopped, 0.0);
  EXPECT_LT(stopped, 0.5);
}

// A name server that never answers (a silent socket on 127.0.0.1:53, named in a resolv.conf of
// this test's own mount namespace) while OSC goes to a host name: the loop goes on at its pace.
TEST_F(ProgramWalking, ASilentNameServerHoldsNothingUp) {
  if (::unshare(CLONE_NEWNS) != 0 ||
      ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    GTEST_SKIP() << "needs a mount namespace of its own (run as root)";
  }
  std::ofstream(folder / "resolv.conf") << "nameserver 127.0.0.1\n";
  ASSERT_EQ(
      ::mount((folder / "resolv.conf").c_str(), "/etc/resolv.conf", nullptr, MS_BIND, nullptr), 0);
  Listener nameServer(53);
  ASSERT_TRUE(nameServer.bound());
  Listener records(kTelemetryPort);
  ASSERT_TRUE(records.bound());
  useSettings(true, "vr-headset.example");
  platform = std::make_unique<WalkingPlatform>(folder);
  auto program = start();
  // Walking from the platform's third second on, when OSC values begin to go out.
  ASSERT_TRUE(waitUntil([&] { return records.take() > 0; }, std::chrono::seconds(30)));
  std::this_thread::sleep_for(std::chrono::seconds(4));
  records.take();
  std::this_thread::sleep_for(std::chrono::seconds(2));
  const int perSecond = records.take() / 2;
  std::cout << "silent name server: " << perSecond << " records per second\n";
  // A pass a millisecond on an idle machine; stuck in the lookup, one record in two minutes.
  EXPECT_GT(perSecond, 20);
  EXPECT_GT(nameServer.take(), 0) << "the name was asked for";
  const auto asked = Clock::now();
  program->signal(SIGTERM);
  EXPECT_EQ(program->exitCode(), 0);
  const double ended = std::chrono::duration<double>(Clock::now() - asked).count();
  std::cout << "silent name server: ended " << ended << " s after SIGTERM\n";
  EXPECT_LT(ended, 5.0);
}

// The program's graph window, as a user meets it: G in the main window and the tray menu open
// it, the close box hides it, and the panel's threshold "+" moves its line at once.
class ProgramGraph : public ProgramSession {
 protected:
  void SetUp() override {
    ProgramSession::SetUp();
    // Windows the probe looks at may go while it looks (the menu closing): an error then is no
    // reason to end the test process, which would leave the program running.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  }

  // The client positions of the graph window's parts (graph_painter.cpp's layout): the record
  // button, and a column of the motion plot left of any trace.
  static constexpr Point kRecordButton{38, 14};
  static constexpr int kMotionColumn = 52;
  static constexpr int kMotionTop = 48;
  static constexpr int kMotionBottom = 148;

  void click(Window window, Point at) {
    const Point origin = rootPosition(probe, window);
    XTestFakeMotionEvent(probe, -1, origin.x + at.x, origin.y + at.y, 0);
    XTestFakeButtonEvent(probe, 1, True, 0);
    XTestFakeButtonEvent(probe, 1, False, 0);
    XSync(probe, False);
  }
  void key(Window window, KeySym symbol) {
    const Point origin = rootPosition(probe, window);
    XTestFakeMotionEvent(probe, -1, origin.x + 200, origin.y + 200, 0);
    const KeyCode code = XKeysymToKeycode(probe, symbol);
    XTestFakeKeyEvent(probe, code, True, 0);
    XTestFakeKeyEvent(probe, code, False, 0);
    XSync(probe, False);
  }
  // The row (client coordinates) of the walking threshold's yellow line in the motion plot, as
  // the screen shows it; -1 when there is none.
  int thresholdRow(Window graph) {
    XImage* image = XGetImage(probe, graph, kMotionColumn, kMotionTop, 1,
                              kMotionBottom - kMotionTop, AllPlanes, ZPixmap);
    int row = -1;
    if (image != nullptr) {
      for (int y = 0; y < kMotionBottom - kMotionTop && row < 0; ++y) {
        if ((XGetPixel(image, 0, y) & 0xFFFFFF) == 0xFFFF00) {
          row = kMotionTop + y;
        }
      }
      XDestroyImage(image);
    }
    return row;
  }
};

TEST_F(ProgramGraph, OpensFromGAndTheTrayMenuAndFollowsThePanelsPlus) {
  const bool withTray = onPath("wmsystemtray");
  std::unique_ptr<ChildProcess> tray;
  if (withTray) {
    tray = std::make_unique<ChildProcess>(
        std::vector<std::string>{"wmsystemtray", "-display", server->name(), "--non-wmaker"});
  }
  auto program = start();
  const Window main = viewable("Veltrad");
  ASSERT_NE(main, 0u);
  key(main, XK_g);
  const Window graph = viewable("Veltrad グラフ");
  ASSERT_NE(graph, 0u);
  int before = -1;
  ASSERT_TRUE(waitUntil([&] { return (before = thresholdRow(graph)) >= 0; }));
  // The default threshold 0.04 on a scale to 0.1, then 0.05: 40 and 50 % up the plot.
  EXPECT_EQ(before, kMotionTop + 59);
  click(main, {207 + 10, 270 + 10});
  int after = -1;
  // 0.05 is a hair above 0.05 as a float: half a row either way.
  EXPECT_TRUE(waitUntil([&] {
    after = thresholdRow(graph);
    return after == kMotionTop + 49 || after == kMotionTop + 50;
  })) << "the line stays at row "
      << after;

  sendCloseRequest(probe, graph);
  ASSERT_TRUE(waitUntil([&] { return !isViewable(probe, graph); }));
  EXPECT_TRUE(isViewable(probe, main)) << "closing the graph hides only the graph";
  if (withTray) {
    const Window icon = dockedIcon(probe);
    ASSERT_NE(icon, 0u);
    const Point at = rootPosition(probe, icon);
    XTestFakeMotionEvent(probe, -1, at.x + 4, at.y + 4, 0);
    XTestFakeButtonEvent(probe, 3, True, 0);
    XTestFakeButtonEvent(probe, 3, False, 0);
    XSync(probe, False);
    ASSERT_TRUE(waitUntil([&] { return menuIsOpen(probe); }));
    // Down from nothing chosen reaches the first item, "表示"; once more, "グラフ".
    for (const KeySym symbol : {XK_Down, XK_Down, XK_Return}) {
      XTestFakeKeyEvent(probe, XKeysymToKeycode(probe, symbol), True, 0);
      XTestFakeKeyEvent(probe, XKeysymToKeycode(probe, symbol), False, 0);
    }
    XSync(probe, False);
    EXPECT_TRUE(waitUntil([&] { return isViewable(probe, graph); })) << "from the tray menu";
  }
  program->signal(SIGTERM);
  EXPECT_EQ(program->exitCode(), 0);
}

// Frame counters of the whole frames in `bytes`, in order.
std::vector<long> frameCounters(const std::string& bytes) {
  std::vector<long> counters;
  for (std::size_t end = bytes.find("\r\n"); end != std::string::npos;
       end = bytes.find("\r\n", end + 2)) {
    const std::size_t comma = bytes.rfind(',', end);
    counters.push_back(std::strtol(bytes.c_str() + comma + 1, nullptr, 10));
  }
  return counters;
}

// What a command prints on its standard output; empty when it fails.
std::string outputOf(const std::string& command) {
  std::string output;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[65536];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
      output.append(buffer, n);
    }
    if (::pclose(pipe) != 0) {
      output.clear();
    }
  }
  return output;
}

// A simulated walk recorded by the program, played back: the same bytes, the same records as
// the simulator's own stream of that seed, every frame. A folder that cannot be made first
// stops a recording with one line and nothing else.
TEST_F(ProgramGraph, ARecordedWalkPlaysBackAsTheSimulatorSentIt) {
  std::ofstream(folder / "veltrad.ini", std::ios::binary) << "[param]\ncomID=7\n";
  std::ofstream(folder / "recordings") << "a file where the folder should be";
  auto program = start();
  const Window main = viewable("Veltrad");
  ASSERT_NE(main, 0u);
  key(main, XK_g);
  const Window graph = viewable("Veltrad グラフ");
  ASSERT_NE(graph, 0u);
  ASSERT_TRUE(waitUntil([&] { return thresholdRow(graph) >= 0; }));
  click(graph, kRecordButton);
  ASSERT_TRUE(waitUntil(
      [&] { return fileText(folder / "stderr.txt").find("recording:") != std::string::npos; }));
  const std::string errors = fileText(folder / "stderr.txt");
  const std::size_t line = errors.find("recording: stopped, cannot create recordings/");
  EXPECT_NE(line, std::string::npos) << errors;
  EXPECT_EQ(errors.find("recording:", line + 1), std::string::npos) << "one line: " << errors;

  fs::remove(folder / "recordings");
  click(graph, kRecordButton);
  ASSERT_TRUE(waitUntil([&] { return fs::is_directory(folder / "recordings"); }));
  const std::string walk = "timeout 30 " + std::string(VELTRAD_SIM_PATH) +
                           " --port 7 --scenario walk --seed 5 --rate 50 --duration 3";
  ASSERT_EQ(std::system(("cd " + folder.string() + " && " + walk + " 2>/dev/null").c_str()), 0);
  // The line is gone with the simulator; the recording is closed when the program ends.
  program->signal(SIGTERM);
  EXPECT_EQ(program->exitCode(), 0);

  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder / "recordings")) {
    files.push_back(entry.path());
  }
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].extension(), ".rec");
  const std::string recording = fileText(files[0]);
  ASSERT_TRUE(recording.starts_with("veltrad-recording 1\n"));

  const std::string played = outputOf(std::string(VELTRAD_SIM_PATH) + " --play " +
                                      files[0].string() + " --stdout --no-realtime");
  const std::string sent = outputOf(walk + " --stdout --no-realtime");
  ASSERT_FALSE(sent.empty());
  // All 150 frames (the last second walking), but maybe the last, which the line may take
  // with it as it closes.
  EXPECT_TRUE(sent.starts_with(played));
  const std::vector<long> counters = frameCounters(played);
  ASSERT_GE(counters.size(), 149u);
  for (std::size_t i = 0; i < counters.size(); ++i) {
    ASSERT_EQ(counters[i], static_cast<long>(i)) << "no frame lost";
  }
  std::ofstream(folder / "sent.txt", std::ios::binary) << sent.substr(0, played.size());
  std::ofstream(folder / "played.txt", std::ios::binary) << played;
  const std::string replay = std::string(VELTRAD_REPLAY_PATH) + " --csv < ";
  const std::string fromRecording = outputOf(replay + (folder / "played.txt").string());
  EXPECT_FALSE(fromRecording.empty());
  EXPECT_EQ(fromRecording, outputOf(replay + (folder / "sent.txt").string()));
}

}  // namespace

namespace {

// A helper process running `program` with up to two arguments until the test ends: the owner of a
// client window, so the window's _NET_WM_PID names a real executable.
class Helper {
 public:
  Helper(const char* program, const char* argument, const char* second = nullptr) {
    pid_ = ::fork();
    if (pid_ == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      ::execl(program, program, argument, second, static_cast<char*>(nullptr));
      ::_exit(127);
    }
  }
  ~Helper() {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  Helper(const Helper&) = delete;
  Helper& operator=(const Helper&) = delete;

  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
};

// A client window of class `windowClass` owned, as far as the window manager can tell, by `pid`.
Window clientWindow(Display* display, const char* windowClass, pid_t pid) {
  const Window window =
      XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 100, 100, 0, 0, 0);
  std::string instance = windowClass;
  std::string className = windowClass;
  XClassHint hint{instance.data(), className.data()};
  XSetClassHint(display, window, &hint);
  const long owner = pid;
  XChangeProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(&owner), 1);
  XMapWindow(display, window);
  XSync(display, False);
  return window;
}

// What a window manager does when `window` takes the focus.
void activate(Display* display, Window window) {
  const long active = static_cast<long>(window);
  XChangeProperty(display, DefaultRootWindow(display),
                  XInternAtom(display, "_NET_ACTIVE_WINDOW", False), XA_WINDOW, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&active), 1);
  XFlush(display);
}

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

}  // namespace

// The pixels of the walking threshold's value on the panel (client coordinates), as the screen
// shows them.
std::vector<unsigned long> walkFThresholdPixels(Display* probe, Window panel) {
  constexpr int kLeft = 170;
  constexpr int kTop = 270;
  constexpr int kWidth = 37;
  constexpr int kHeight = 16;
  return areaPixels(probe, panel, kLeft, kTop, kWidth, kHeight);
}

// The settings file edited by hand while the program runs (written beside it and renamed over
// it, as editors do): the panel shows the new threshold at once, and the exit keeps the edit.
TEST_F(ProgramSession, AnEditOfTheSettingsFileWhileItRunsIsShownAndKept) {
  auto program = start();
  const Window panel = viewable("Veltrad");
  ASSERT_NE(panel, 0u);
  // The value as drawn once the panel has settled: drawn, and the same at two looks a tenth of a
  // second apart (a slow machine draws the first panel in steps).
  std::vector<unsigned long> before;
  ASSERT_TRUE(waitUntil(
      [&] {
        std::vector<unsigned long> now = walkFThresholdPixels(probe, panel);
        const bool settled =
            now == before &&
            std::adjacent_find(now.begin(), now.end(), std::not_equal_to<>()) != now.end();
        before = std::move(now);
        if (!settled) {
          std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return settled;
      },
      std::chrono::seconds(10)))
      << "the threshold's value is never drawn";
  std::ofstream(folder / "veltrad.ini.edit", std::ios::binary)
      << "[param]\ncomID=250\nthresholdFL=-33.5\nnumStep=812\nwalkFThreshold=0.12\n"
         "[osc]\nenabled=1\nport=9100\n";
  const auto edited = std::chrono::steady_clock::now();
  fs::rename(folder / "veltrad.ini.edit", folder / "veltrad.ini");
  const fs::path errors = folder / "stderr.txt";
  EXPECT_TRUE(waitUntil([&] { return walkFThresholdPixels(probe, panel) != before; },
                        std::chrono::seconds(10)))
      << "the panel still shows the old threshold";
  std::cout << "the panel showed the edit after "
            << std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now() - edited)
                   .count()
            << " ms\n";
  EXPECT_TRUE(waitUntil(
      [&] {
        return occurrences(fileText(errors),
                           "settings: took the edit of ./veltrad.ini made outside the program\n") ==
               1u;
      },
      std::chrono::seconds(10)))
      << fileText(errors);
  program->signal(SIGTERM);
  EXPECT_EQ(program->exitCode(), 0);
  WalkState saved;
  loadSettingsFromText(saved, fileText(folder / "veltrad.ini"));
  EXPECT_EQ(saved.walkFThreshold, 0.12f);
  EXPECT_TRUE(saved.oscEnabled);
  EXPECT_EQ(saved.oscPort, "9100");
  EXPECT_EQ(saved.thresholdFL, -33.5f);
  EXPECT_EQ(saved.numStep, 812);
  EXPECT_EQ(occurrences(fileText(errors), "made outside the program"), 1u)
      << "the program's own save came back as an edit";
}

// Two programs of different executables and classes take the focus in turn, as a window manager
// tells it on the root window: each brings its profile in, the program's own window changes
// nothing, and the main settings file keeps its own values.
TEST_F(ProgramSession, ProfilesFollowTheFocusedProgram) {
  fs::create_directory(folder / "profiles");
  std::ofstream(folder / "profiles" / "vr.ini") << "[match]\nexe=sleep\n[emulation]\nappMode=0\n";
  std::ofstream(folder / "profiles" / "keys.ini")
      << "[match]\nexe=tail\nclass=KeyGame\n[param]\nthresholdFL=-20\n";
  Helper vrApp("/usr/bin/sleep", "600");
  Helper keyGame("/usr/bin/tail", "-f", "/dev/null");
  const Window vrWindow = clientWindow(probe, "VrApp", vrApp.pid());
  const Window gameWindow = clientWindow(probe, "KeyGame", keyGame.pid());
  auto program = start();
  const Window panel = viewable("Veltrad");
  ASSERT_NE(panel, 0u);
  const fs::path errors = folder / "stderr.txt";
  // Activates `window` and waits for the program to say it switched to `line` a `count`th time;
  // prints how long that took.
  const auto switchesTo = [&](Window window, const std::string& line, std::size_t count) {
    const auto start = std::chrono::steady_clock::now();
    activate(probe, window);
    const bool switched = waitUntil([&] { return occurrences(fileText(errors), line) == count; },
                                    std::chrono::seconds(10));
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    std::cout << line << " after " << took.count() << " ms\n";
    return switched;
  };
  EXPECT_TRUE(switchesTo(vrWindow, "veltrad: profile vr\n", 1)) << fileText(errors);
  EXPECT_TRUE(switchesTo(gameWindow, "veltrad: profile keys\n", 1)) << fileText(errors);
  activate(probe, panel);
  EXPECT_TRUE(switchesTo(vrWindow, "veltrad: profile vr\n", 2)) << fileText(errors);
  EXPECT_EQ(occurrences(fileText(errors), "veltrad: main settings\n"), 0u)
      << "the panel in focus switched nothing";
  program->signal(SIGTERM);
  EXPECT_EQ(program->exitCode(), 0);
  EXPECT_EQ(fileText(folder / "veltrad.ini"), savedUserSettings());
  EXPECT_EQ(fileText(folder / "profiles" / "keys.ini"),
            "[match]\nexe=tail\nclass=KeyGame\n[param]\nthresholdFL=-20\n")
      << "an untouched profile stays as written";
}

namespace {

// The program's open popup menu, once it is open and holds the keyboard; 0 if it never does.
Window openMenu(Display* probe) {
  Window menu = 0;
  waitUntil(
      [&] {
        menu = findWindow(probe, [&](Window w) {
          XWindowAttributes attributes{};
          return XGetWindowAttributes(probe, w, &attributes) != 0 &&
                 attributes.override_redirect != 0 && attributes.map_state == IsViewable;
        });
        if (menu == 0) {
          return false;
        }
        const int keyboard = XGrabKeyboard(probe, DefaultRootWindow(probe), False, GrabModeAsync,
                                           GrabModeAsync, CurrentTime);
        if (keyboard == GrabSuccess) {
          XUngrabKeyboard(probe, CurrentTime);
        }
        XSync(probe, False);
        return keyboard == AlreadyGrabbed;
      },
      std::chrono::seconds(10));
  return menu;
}

void typeKeys(Display* probe, std::initializer_list<KeySym> keys) {
  for (const KeySym key : keys) {
    XTestFakeKeyEvent(probe, XKeysymToKeycode(probe, key), True, 0);
    XTestFakeKeyEvent(probe, XKeysymToKeycode(probe, key), False, 0);
  }
  XSync(probe, False);
}

}  // namespace

// The tray menu taking the focus switches nothing; its 新規… makes a profile for the last
// program in front (its executable and class) that then follows the focus; pinning a profile
// keeps it whatever comes in front.
TEST_F(ProgramSession, TheTrayMenuMakesAndPinsProfiles) {
  if (!onPath("wmsystemtray")) {
    GTEST_SKIP() << "no tray host: install wmsystemtray (scripts/install-deps)";
  }
  fs::create_directory(folder / "profiles");
  std::ofstream(folder / "profiles" / "keys.ini")
      << "[match]\nclass=KeyGame\n[param]\nthresholdFL=-20\n";
  Helper keyGame("/usr/bin/tail", "-f", "/dev/null");
  Helper editor("/usr/bin/sleep", "600");
  const Window gameWindow = clientWindow(probe, "KeyGame", keyGame.pid());
  const Window editorWindow = clientWindow(probe, "Editor", editor.pid());
  ChildProcess tray({"wmsystemtray", "-display", server->name(), "--non-wmaker"});
  ASSERT_TRUE(tray.started());
  auto program = start();
  ASSERT_NE(viewable("Veltrad"), 0u);
  const Window icon = dockedIcon(probe);
  ASSERT_NE(icon, 0u);
  const fs::path errors = folder / "stderr.txt";
  const auto said = [&](const std::string& line) { return occurrences(fileText(errors), line); };
  const auto openTrayMenu = [&] {
    const Point at = rootPosition(probe, icon);
    XTestFakeMotionEvent(probe, -1, at.x + 4, at.y + 4, 0);
    XTestFakeButtonEvent(probe, 3, True, 0);
    XTestFakeButtonEvent(probe, 3, False, 0);
    XSync(probe, False);
    return openMenu(probe);
  };

  activate(probe, gameWindow);
  ASSERT_TRUE(waitUntil([&] { return said("veltrad: profile keys\n") == 1; }));
  activate(probe, editorWindow);
  ASSERT_TRUE(waitUntil([&] { return said("veltrad: main settings\n") == 1; }));

  // Rows: 表示, グラフ, プロファイル (自動, 標準, keys, 新規…), ログイン時に起動, 終了.
  const Window menu = openTrayMenu();
  ASSERT_NE(menu, 0u);
  activate(probe, menu);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  typeKeys(probe, {XK_Down, XK_Down, XK_Down, XK_Right, XK_Down, XK_Down, XK_Down, XK_Return});
  ASSERT_TRUE(waitUntil([&] { return said("veltrad: profile sleep\n") == 1; })) << fileText(errors);
  EXPECT_EQ(said("veltrad: main settings\n"), 1u) << "the menu in focus switched nothing";
  EXPECT_EQ(fileText(folder / "profiles" / "sleep.ini")
                .rfind("[match]\r\nexe=sleep\r\nclass=Editor\r\n", 0),
            0u)
      << fileText(folder / "profiles" / "sleep.ini");

  // Now 自動, 標準, keys, sleep, 新規…: keys pinned stays while the editor comes in front.
  ASSERT_NE(openTrayMenu(), 0u);
  typeKeys(probe, {XK_Down, XK_Down, XK_Down, XK_Right, XK_Down, XK_Down, XK_Return});
  ASSERT_TRUE(waitUntil([&] { return said("veltrad: profile keys\n") == 2; })) << fileText(errors);
  activate(probe, gameWindow);
  activate(probe, editorWindow);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(said("veltrad: profile sleep\n"), 1u) << fileText(errors);

  program->signal(SIGTERM);
  EXPECT_EQ(program->exitCode(), 0);
  EXPECT_EQ(fileText(folder / "veltrad.ini"), savedUserSettings());
}

// ログイン時に起動 writes the session's autostart entry from the installed desktop entry, with the
// program started in the tray, and takes it away again; started that way no window shows.
TEST_F(ProgramSession, TheTrayMenuTurnsTheStartWithTheSessionOnAndOff) {
  if (!onPath("wmsystemtray")) {
    GTEST_SKIP() << "no tray host: install wmsystemtray (scripts/install-deps)";
  }
  fs::create_directories(folder / "share" / "applications");
  fs::copy_file(VELTRAD_DESKTOP_ENTRY, folder / "share" / "applications" / "veltrad.desktop");
  const fs::path entry = folder / "config" / "autostart" / "veltrad.desktop";
  ChildProcess tray({"wmsystemtray", "-display", server->name(), "--non-wmaker"});
  ASSERT_TRUE(tray.started());
  auto program = start(false, "--tray");
  const Window icon = dockedIcon(probe);
  ASSERT_NE(icon, 0u);
  EXPECT_EQ(findWindow(probe,
                       [&](Window w) {
                         return windowName(probe, w) == "Veltrad" && isViewable(probe, w);
                       }),
            0u)
      << "started in the tray";
  // Rows: 表示, グラフ, プロファイル, ログイン時に起動, 終了.
  const auto chooseStartWithSession = [&] {
    const Point at = rootPosition(probe, icon);
    XTestFakeMotionEvent(probe, -1, at.x + 4, at.y + 4, 0);
    XTestFakeButtonEvent(probe, 3, True, 0);
    XTestFakeButtonEvent(probe, 3, False, 0);
    XSync(probe, False);
    ASSERT_NE(openMenu(probe), 0u);
    typeKeys(probe, {XK_Down, XK_Down, XK_Down, XK_Down, XK_Return});
  };
  chooseStartWithSession();
  ASSERT_TRUE(waitUntil([&] { return fs::exists(entry); }));
  const std::string text = fileText(entry);
  EXPECT_TRUE(text.starts_with("[Desktop Entry]\n")) << text;
  EXPECT_NE(text.find("\nExec=veltrad --tray\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("Actions="), std::string::npos) << text;
  EXPECT_EQ(text.find("--demo"), std::string::npos) << text;
  chooseStartWithSession();
  EXPECT_TRUE(waitUntil([&] { return !fs::exists(entry); }));

  program->signal(SIGTERM);
  EXPECT_EQ(program->exitCode(), 0);
}
