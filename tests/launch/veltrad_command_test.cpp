// The veltrad command, which scripts/run and the installed package start: help without a
// display, the settings folder and the move out of the old one, and the demo on a real X server
// with a real tray host, watched by an X client that records every input event the server
// handles. Runs the build tree's command, or the installed one named by VELTRAD_COMMAND.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/record.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "file_text.h"
#include "x11_server.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string veltradCommand() {
  const char* installed = std::getenv("VELTRAD_COMMAND");
  return installed != nullptr && *installed != '\0' ? installed : VELTRAD_BUILD_COMMAND;
}

// An empty folder standing in for the user's home; removed at the end.
class TemporaryHome {
 public:
  TemporaryHome() {
    char pattern[] = "/tmp/veltrad-home-XXXXXX";
    path_ = mkdtemp(pattern);
  }
  ~TemporaryHome() { fs::remove_all(path_); }
  TemporaryHome(const TemporaryHome&) = delete;
  TemporaryHome& operator=(const TemporaryHome&) = delete;

  const fs::path& path() const { return path_; }
  fs::path settings() const { return path_ / ".config" / "veltrad"; }

 private:
  fs::path path_;
};

// A variable of the environment set to a value, or unset (no value).
struct Variable {
  std::string name;
  std::optional<std::string> value;
};

// A program started with `home` as HOME, on `display` (none when empty), with the settings
// folder left to its default unless `environment` says otherwise; in a process group of its own,
// ended with it when still running. Standard output and error go to home/output.txt.
class Started {
 public:
  Started(const std::vector<std::string>& arguments, const fs::path& home,
          const std::string& display = "", const std::vector<Variable>& environment = {})
      : output_(home / "output.txt") {
    pid_ = fork();
    if (pid_ == 0) {
      setpgid(0, 0);
      const int out = open(output_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int in = open("/dev/null", O_RDONLY);
      if (out < 0 || in < 0 || chdir(home.c_str()) != 0) {
        _exit(127);
      }
      dup2(in, STDIN_FILENO);
      dup2(out, STDOUT_FILENO);
      dup2(out, STDERR_FILENO);
      setenv("HOME", home.c_str(), 1);
      const char* leakOptions = std::getenv("LSAN_OPTIONS");
      const std::string leakChecks = "suppressions=" VELTRAD_SOURCE_DIR
                                     "/tests/launch/leak_suppressions.txt " +
                                     std::string(leakOptions == nullptr ? "" : leakOptions);
      setenv("LSAN_OPTIONS", leakChecks.c_str(), 1);
      unsetenv("VELTRAD_HOME");
      unsetenv("XDG_CONFIG_HOME");
      if (display.empty()) {
        unsetenv("DISPLAY");
      } else {
        setenv("DISPLAY", display.c_str(), 1);
      }
      for (const Variable& variable : environment) {
        if (variable.value) {
          setenv(variable.name.c_str(), variable.value->c_str(), 1);
        } else {
          unsetenv(variable.name.c_str());
        }
      }
      std::vector<char*> argv;
      for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
      }
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
  }

  ~Started() {
    if (pid_ > 0) {
      kill(-pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  Started(const Started&) = delete;
  Started& operator=(const Started&) = delete;

  // The exit code once the program ended within `timeout`; nothing when it runs on (or died of
  // a signal).
  std::optional<int> wait(std::chrono::seconds timeout = std::chrono::seconds(60)) {
    int status = 0;
    const bool ended =
        waitUntil([&] { return pid_ <= 0 || waitpid(pid_, &status, WNOHANG) == pid_; }, timeout);
    if (!ended) {
      return std::nullopt;
    }
    pid_ = -1;
    return WIFEXITED(status) ? std::optional<int>(WEXITSTATUS(status)) : std::nullopt;
  }

  std::string output() const { return fileText(output_); }

 private:
  pid_t pid_ = -1;
  fs::path output_;
};

struct Finished {
  std::optional<int> exitCode;
  std::string output;
};

Finished runToEnd(const std::vector<std::string>& arguments, const fs::path& home,
                  const std::vector<Variable>& environment = {}) {
  Started program(arguments, home, "", environment);
  const auto exitCode = program.wait();
  return {exitCode, program.output()};
}

TEST(VeltradCommand, AnswersHelpVersionAndBadOptionsWithoutADisplayOrAFolder) {
  struct Case {
    std::vector<std::string> arguments;
    int exitCode;
    std::vector<std::string> said;
  };
  const std::string command = veltradCommand();
  const Case cases[] = {
      {{command, "--help"},
       0,
       {"usage: veltrad", "VELTRAD_HOME", "com3", "dialout", "--demo", "--gamepad",
        "--input=auto|x11|uinput"}},
      {{command, "--demo", "-h"}, 0, {"usage: veltrad"}},
      {{command, "--version"}, 0, {"veltrad " VELTRAD_VERSION "\n"}},
      {{command, "--bogus"}, 2, {"unknown option --bogus", "veltrad --help"}},
      {{command, "--demo", "--help", "--bogus"}, 2, {"unknown option --bogus"}},
      {{command, "--input=wayland"}, 2, {"--input takes auto, x11 or uinput, not wayland"}},
      // scripts/run would stop for the missing display if it did not answer first.
      {{VELTRAD_SOURCE_DIR "/scripts/run", "--help"},
       0,
       {"usage: scripts/run", "VELTRAD_HOME", "dialout", "Demo", "key emulation off"}},
  };
  for (const Case& test : cases) {
    TemporaryHome home;
    const Finished run = runToEnd(test.arguments, home.path());
    EXPECT_EQ(run.exitCode, test.exitCode) << test.arguments[1] << "\n" << run.output;
    for (const std::string& text : test.said) {
      EXPECT_NE(run.output.find(text), std::string::npos) << text << " in\n" << run.output;
    }
    EXPECT_FALSE(fs::exists(home.path() / ".config")) << test.arguments[1];
  }
}

TEST(VeltradCommand, MovesTheSettingsAndDeviceLinksOfTheOldFolder) {
  TemporaryHome home;
  const fs::path old = home.path() / ".local" / "share" / "veltrad";
  fs::create_directories(old);
  const std::string settings = "[param]\r\ncomID=4\r\nnumStep=1234\r\n";
  std::ofstream(old / "veltrad.ini", std::ios::binary) << settings;
  fs::create_symlink("/dev/ttyUSB9", old / "com4");
  // What a stopped simulator left behind is not worth keeping.
  fs::create_symlink("/dev/pts/999", old / "com3");

  // Without a display the program itself ends at once; the folder is ready before it starts.
  const Finished run = runToEnd({veltradCommand()}, home.path());
  EXPECT_EQ(run.exitCode, 1) << run.output;
  EXPECT_NE(run.output.find("moved"), std::string::npos) << run.output;
  EXPECT_EQ(fileText(home.settings() / "veltrad.ini"), settings);
  EXPECT_EQ(fs::read_symlink(home.settings() / "com4"), "/dev/ttyUSB9");
  EXPECT_FALSE(fs::is_symlink(home.settings() / "com3"));
  EXPECT_FALSE(fs::exists(old));
}

TEST(VeltradCommand, LeavesTheOldSettingsWhereTheyAreWhenTheFolderHasItsOwn) {
  TemporaryHome home;
  const fs::path old = home.path() / ".local" / "share" / "veltrad";
  fs::create_directories(old);
  fs::create_directories(home.settings());
  std::ofstream(old / "veltrad.ini", std::ios::binary) << "[param]\r\ncomID=4\r\n";
  std::ofstream(home.settings() / "veltrad.ini", std::ios::binary) << "[param]\r\ncomID=5\r\n";

  const Finished run = runToEnd({veltradCommand()}, home.path());
  EXPECT_NE(run.output.find("left where it is"), std::string::npos) << run.output;
  EXPECT_EQ(fileText(old / "veltrad.ini"), "[param]\r\ncomID=4\r\n");
  EXPECT_EQ(fileText(home.settings() / "veltrad.ini"), "[param]\r\ncomID=5\r\n");
}

// HOME is needed only to find the default folder: a session without it (a service, a stripped
// environment) starts in the folder the other variables name; where no folder can be had, one line
// says why. Without a display the program itself ends at once, with 1, after the folder is made.
TEST(VeltradCommand, FindsItsFolderWithoutHomeOrSaysWhatIsMissing) {
  struct Case {
    std::string name;
    std::vector<Variable> environment;
    std::string folder;  // inside the temporary home; empty when none may be made
    std::string said;
    bool configIsAFile = false;
  };
  const Case cases[] = {
      {"XDG_CONFIG_HOME without HOME",
       {{"HOME", std::nullopt}, {"XDG_CONFIG_HOME", "@/config"}},
       "config/veltrad",
       "x11: cannot open display"},
      {"VELTRAD_HOME without HOME", {{"HOME", std::nullopt}, {"VELTRAD_HOME", "@/v"}}, "v", ""},
      {"nothing", {{"HOME", std::nullopt}}, "", "veltrad: no settings folder: HOME is not set"},
      {"a relative XDG_CONFIG_HOME only",
       {{"HOME", std::nullopt}, {"XDG_CONFIG_HOME", "config"}},
       "",
       "veltrad: no settings folder: HOME is not set"},
      {"~/.config a file", {}, "", "veltrad: cannot make the settings folder (", true},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    TemporaryHome home;
    if (test.configIsAFile) {
      std::ofstream(home.path() / ".config") << "not a folder";
    }
    std::vector<Variable> environment = test.environment;
    for (Variable& variable : environment) {
      if (variable.value && variable.value->starts_with("@")) {
        variable.value = home.path().string() + variable.value->substr(1);
      }
    }
    const Finished run = runToEnd({veltradCommand()}, home.path(), environment);
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find(test.said), std::string::npos) << run.output;
    if (test.folder.empty()) {
      EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1) << run.output;
      EXPECT_TRUE(run.output.starts_with("veltrad: ")) << run.output;
    } else {
      EXPECT_TRUE(fs::is_directory(home.path() / test.folder)) << run.output;
      EXPECT_EQ(run.output.find("parameter not set"), std::string::npos) << run.output;
    }
  }
}

// Every key, button and pointer event the X server handles, from any client (the RECORD
// extension), counted by event type.
class InputRecorder {
 public:
  explicit InputRecorder(const std::string& display)
      : control_(XOpenDisplay(display.c_str())), data_(XOpenDisplay(display.c_str())) {
    if (control_ == nullptr || data_ == nullptr) {
      return;
    }
    XRecordRange* range = XRecordAllocRange();
    range->device_events.first = KeyPress;
    range->device_events.last = MotionNotify;
    XRecordClientSpec clients = XRecordAllClients;
    context_ = XRecordCreateContext(control_, 0, &clients, 1, &range, 1);
    XFree(range);
    XSync(control_, False);
    recording_ = context_ != 0 && XRecordEnableContextAsync(data_, context_, onData,
                                                            reinterpret_cast<XPointer>(this));
  }

  ~InputRecorder() {
    stop();
    if (context_ != 0) {
      XRecordFreeContext(control_, context_);
    }
    for (Display* display : {data_, control_}) {
      if (display != nullptr) {
        XCloseDisplay(display);
      }
    }
  }
  InputRecorder(const InputRecorder&) = delete;
  InputRecorder& operator=(const InputRecorder&) = delete;

  bool recording() const { return recording_; }

  // The events of `type` seen so far.
  int count(int type) {
    if (recording_) {
      XRecordProcessReplies(data_);
    }
    return counts_[type];
  }

  void stop() {
    if (recording_) {
      XRecordProcessReplies(data_);
      XRecordDisableContext(control_, context_);
      XSync(control_, False);
      recording_ = false;
    }
  }

 private:
  static void onData(XPointer self, XRecordInterceptData* data) {
    if (data->category == XRecordFromServer && data->data_len > 0) {
      const int type = data->data[0] & 0x7f;
      if (type >= KeyPress && type <= MotionNotify) {
        ++reinterpret_cast<InputRecorder*>(self)->counts_[type];
      }
    }
    XRecordFreeData(data);
  }

  Display* control_;
  Display* data_;
  XRecordContext context_ = 0;
  bool recording_ = false;
  int counts_[MotionNotify + 1] = {};
};

bool hasProperty(Display* display, Window window, Atom property) {
  int count = 0;
  Atom* properties = XListProperties(display, window, &count);
  bool found = false;
  for (int index = 0; index < count; ++index) {
    found = found || properties[index] == property;
  }
  if (properties != nullptr) {
    XFree(properties);
  }
  return found;
}

bool isOverrideRedirect(Display* display, Window window) {
  XWindowAttributes attributes{};
  return XGetWindowAttributes(display, window, &attributes) && attributes.override_redirect &&
         attributes.map_state == IsViewable;
}

void tapKey(Display* display, KeySym symbol) {
  const KeyCode code = XKeysymToKeycode(display, symbol);
  XTestFakeKeyEvent(display, code, True, 0);
  XTestFakeKeyEvent(display, code, False, 0);
  XFlush(display);
}

// A private X server with a tray host, the way a user's desktop session has one.
class VeltradOnDesktop : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!onPath("wmsystemtray")) {
      GTEST_SKIP() << "no tray host: install wmsystemtray (scripts/install-deps)";
    }
    server = std::make_unique<XvfbServer>();
    ASSERT_FALSE(server->name().empty()) << "Xvfb did not start";
    trayHost = std::make_unique<ChildProcess>(
        std::vector<std::string>{"wmsystemtray", "-display", server->name(), "--non-wmaker"});
    probe = openProbe(server->name());
    ASSERT_NE(probe, nullptr);
  }

  void TearDown() override {
    if (probe != nullptr) {
      XCloseDisplay(probe);
    }
    trayHost.reset();
    server.reset();
  }

  // The program's tray icon, once it is docked and shown (0 if it never is).
  Window dockedTrayIcon() {
    const Atom embedInfo = XInternAtom(probe, "_XEMBED_INFO", False);
    Window icon = 0;
    waitUntil(
        [&] {
          icon = findWindow(probe, [&](Window window) {
            return hasProperty(probe, window, embedInfo) &&
                   windowName(probe, window) == "KorvaneVeltrad" && isViewable(probe, window);
          });
          return icon != 0;
        },
        std::chrono::seconds(60));
    return icon;
  }

  // Right-clicks the tray icon and chooses the menu's last item (終了) with the keyboard, as a
  // user quits.
  void quitFromTrayMenu(Window icon) {
    XWindowAttributes attributes{};
    ASSERT_TRUE(XGetWindowAttributes(probe, icon, &attributes));
    const Point corner = rootPosition(probe, icon);
    XTestFakeMotionEvent(probe, -1, corner.x + attributes.width / 2,
                         corner.y + attributes.height / 2, 0);
    XTestFakeButtonEvent(probe, Button3, True, 0);
    XTestFakeButtonEvent(probe, Button3, False, 0);
    XFlush(probe);
    ASSERT_TRUE(waitUntil(
        [&] {
          return findWindow(probe,
                            [&](Window window) { return isOverrideRedirect(probe, window); }) != 0;
        },
        std::chrono::seconds(30)))
        << "no menu";
    tapKey(probe, XK_Up);
    tapKey(probe, XK_Return);
  }

  std::unique_ptr<XvfbServer> server;
  std::unique_ptr<ChildProcess> trayHost;
  Display* probe = nullptr;
};

// Long enough for the demo to get from its empty start through standing into walking (from its
// fifth second on) and count steps.
constexpr auto kWatchedDemo = std::chrono::seconds(20);

int savedSteps(const fs::path& settings) {
  const std::string text = fileText(settings);
  const auto at = text.find("numStep=");
  return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + 8);
}

TEST_F(VeltradOnDesktop, DemoWalksInAFolderOfItsOwnAndInjectsNoInput) {
  TemporaryHome home;
  InputRecorder input(server->name());
  ASSERT_TRUE(input.recording());

  Started veltrad({veltradCommand(), "--demo"}, home.path(), server->name());
  const Window icon = dockedTrayIcon();
  ASSERT_NE(icon, 0u) << veltrad.output();
  std::this_thread::sleep_for(kWatchedDemo);
  for (const int type : {KeyPress, KeyRelease, ButtonPress, ButtonRelease, MotionNotify}) {
    EXPECT_EQ(input.count(type), 0) << "X event type " << type;
  }
  input.stop();

  quitFromTrayMenu(icon);
  EXPECT_EQ(veltrad.wait(), 0) << veltrad.output();
  const std::string output = veltrad.output();
  EXPECT_NE(output.find("no device on port 3: demo"), std::string::npos) << output;
  EXPECT_NE(output.find("key emulation off"), std::string::npos) << output;

  // The walker walked: the demo's own settings counted the steps; the real ones were not made.
  const fs::path demoSettings = home.settings() / "demo" / "veltrad.ini";
  EXPECT_NE(fileText(demoSettings).find("appMode=0\r\n"), std::string::npos);
  EXPECT_GT(savedSteps(demoSettings), 0) << fileText(demoSettings);
  EXPECT_FALSE(fs::exists(home.settings() / "veltrad.ini"));
  EXPECT_FALSE(fs::exists(home.settings() / "demo" / "com3")) << "the simulator ran on";
}

// The same walker on a device link in the settings folder is a device: the program runs on the
// real settings in desktop mode and presses keys, which shows the recorder sees them.
TEST_F(VeltradOnDesktop, WithADeviceTheDemoOptionChangesNothing) {
  TemporaryHome home;
  fs::create_directories(home.settings());
  Started device({VELTRAD_SIM_PATH, "--port", "3", "--scenario", "walk"}, home.settings());
  ASSERT_TRUE(waitUntil([&] { return fs::exists(home.settings() / "com3"); }));
  InputRecorder input(server->name());
  ASSERT_TRUE(input.recording());

  Started veltrad({veltradCommand(), "--demo"}, home.path(), server->name());
  const Window icon = dockedTrayIcon();
  ASSERT_NE(icon, 0u) << veltrad.output();
  EXPECT_TRUE(waitUntil([&] { return input.count(KeyPress) > 0; }, std::chrono::seconds(60)));
  input.stop();

  quitFromTrayMenu(icon);
  EXPECT_EQ(veltrad.wait(), 0) << veltrad.output();
  EXPECT_EQ(veltrad.output().find("demo"), std::string::npos) << veltrad.output();
  EXPECT_NE(fileText(home.settings() / "veltrad.ini").find("appMode=1\r\n"), std::string::npos);
  EXPECT_FALSE(fs::exists(home.settings() / "demo"));
}

}  // namespace
