/*
 * Supplies the harness that runs the whole program in tests. TemporaryFolder makes and removes a
 * unique folder. runInChildProcess forks, runs a scenario in that folder and reaps the child under
 * a deadline. heldAfter replays injected events to find what stays pressed. scriptOnceTrue keeps
 * re-queueing a check as a scripted display action until it holds. ProgramRun builds a Platform
 * from the fakes, but first wraps the guard, tray, serial port, datagrams, input and session in
 * Probes. Each wrapper logs its start-up and shutdown calls, together with the main window's
 * state, then forwards the call.
 */
#include "program_run.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <thread>

#include "app/application.h"
#include "platform/window_messages.h"
#include "resources/resources.h"
#include "settings/settings_file.h"
#include "wait_until.h"

namespace {

// The child deadline bounds a whole run. The condition deadline bounds each waitForProgram and
// scriptOnceTrue wait.
constexpr auto kChildDeadline = std::chrono::seconds(120);
constexpr auto kConditionDeadline = std::chrono::seconds(20);

}  // namespace

TemporaryFolder::TemporaryFolder() {
  // mkdtemp replaces the trailing XXXXXX in place, so on success the buffer holds the path it
  // created.
  std::string pattern = (std::filesystem::temp_directory_path() / "veltrad-app-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    // The failure is recorded, and construction goes on with the unchanged pattern as the path.
    ADD_FAILURE() << "cannot create a temporary folder";
  }
  path_ = pattern;
}

TemporaryFolder::~TemporaryFolder() {
  // The error_code overload keeps the destructor from throwing, for example when the folder is
  // already gone.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void runInChildProcess(const std::filesystem::path& folder, const std::function<void()>& scenario) {
  // Output still buffered here would be printed twice, once by each process.
  std::fflush(stdout);
  std::fflush(stderr);
  // The child gets a copy of the process with only the calling thread running.
  const pid_t child = fork();
  // On failure the ASSERT returns from this function in the parent.
  ASSERT_GE(child, 0) << "fork failed";
  if (child == 0) {
    // Exit code 125 stands apart from the 0 and 1 of a finished scenario, and the parent's
    // exit-status check reports it.
    if (chdir(folder.c_str()) != 0) {
      _exit(125);
    }
    // gtest failures raised here are recorded and printed in the child. The parent learns of them
    // only through the exit code.
    scenario();
    std::fflush(stdout);
    std::fflush(stderr);
    // Leaving without running destructors or exit handlers: the reader thread still uses the
    // platform's serial port.
    _exit(::testing::Test::HasFailure() ? 1 : 0);
  }

  // Polls with WNOHANG every 5 ms instead of a blocking wait, so a hung child can be killed once
  // the deadline passes.
  const auto deadline = std::chrono::steady_clock::now() + kChildDeadline;
  int status = 0;
  pid_t ended = 0;
  while ((ended = waitpid(child, &status, WNOHANG)) == 0 &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // A result of 0 means the child was still running at the deadline.
  if (ended == 0) {
    kill(child, SIGKILL);
    // Reaps the killed child so that no zombie is left.
    waitpid(child, &status, 0);
    FAIL() << "the program did not end in time";
  }
  // Prints the signal number, or 0 when the child neither exited nor was signalled.
  ASSERT_TRUE(WIFEXITED(status)) << "the program ended by signal "
                                 << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "a check in the program's process failed (see above)";
}

bool waitForProgram(const std::function<bool()>& condition) {
  // Polls every 200 microseconds for up to the 20-second condition deadline.
  return waitUntil(condition, kConditionDeadline, std::chrono::microseconds(200));
}

std::vector<std::string> heldAfter(const std::vector<InjectedEvent>& events) {
  // Only the last event of each key counts: W pressed then released is not held, W pressed alone
  // gives "key 87". The map puts held keys in ascending key order.
  std::map<std::uint16_t, std::uint32_t> lastKeyFlags;
  bool buttonDown = false;
  for (const InjectedEvent& event : events) {
    if (event.device == InjectedEvent::Device::kKey) {
      lastKeyFlags[event.virtualKey] = event.flags;
    } else if ((event.flags & (kMouseEventLeftDown | kMouseEventLeftUp)) != 0) {
      buttonDown = (event.flags & kMouseEventLeftDown) != 0;
    }
  }
  std::vector<std::string> held;
  for (const auto& [key, flags] : lastKeyFlags) {
    if ((flags & kKeyEventKeyUp) == 0) {
      held.push_back("key " + std::to_string(key));
    }
  }
  if (buttonDown) {
    held.push_back("mouse button");
  }
  return held;
}

void scriptOnceTrue(ProgramRun& run, std::function<bool()> condition, std::function<void()> then,
                    std::chrono::steady_clock::time_point deadline) {
  // The action captures run by reference, so run has to outlive every queued action, which holds
  // because ProgramRun is never deleted. If the condition is false before the deadline, the action
  // queues a copy of itself, so the check repeats once per scripted action the display runs. A
  // missed deadline still calls then, so the rest of the script goes ahead.
  run.script([&run, condition, then, deadline] {
    if (condition()) {
      then();
    } else if (std::chrono::steady_clock::now() >= deadline) {
      ADD_FAILURE() << "the condition never held";
      then();
    } else {
      scriptOnceTrue(run, condition, then, deadline);
    }
  });
}

void scriptOnceTrue(ProgramRun& run, std::function<bool()> condition, std::function<void()> then) {
  // The deadline starts when the program reaches this action, not when it is scripted.
  run.script([&run, condition, then] {
    // The outer action only fixes the deadline and hands over to the four-argument form.
    scriptOnceTrue(run, condition, then, std::chrono::steady_clock::now() + kConditionDeadline);
  });
}

// Services that log their start-up and shutdown calls, then pass every call on.
class ProgramRun::Probes {
 public:
  // Logs each acquire and release, then forwards the call to the fake guard.
  class Guard final : public InstanceGuard {
   public:
    explicit Guard(ProgramRun& run) : run_(run) {}
    bool acquire() override {
      run_.record("guard acquire");
      return run_.fake.instanceGuard.acquire();
    }
    void release() override {
      run_.record("guard release");
      run_.fake.instanceGuard.release();
    }

   private:
    ProgramRun& run_;
  };

  class Tray final : public TrayIcon {
   public:
    explicit Tray(ProgramRun& run) : run_(run) {}
    void add(WindowHandle window, int iconId, int iconResource, std::string_view tip) override {
      // The window the tray icon is added for becomes the main window. It is set before record, so
      // the log entry already shows that window's state.
      run_.mainWindow_ = window;
      run_.record("tray add " + std::to_string(iconId) + " " + std::string(tip));
      run_.fake.tray.add(window, iconId, iconResource, tip);
    }
    void setTip(std::string_view tip) override {
      run_.record("tray tip " + std::string(tip));
      run_.fake.tray.setTip(tip);
    }
    void remove(WindowHandle window, int iconId) override {
      run_.record("tray remove " + std::to_string(iconId));
      run_.fake.tray.remove(window, iconId);
    }
    // Queries are forwarded without a log entry.
    bool isShown() const override { return run_.fake.tray.isShown(); }

   private:
    ProgramRun& run_;
  };

  // Wraps serialPort_, which may be a real port. Only open and close are logged; the other calls
  // pass through unlogged.
  class Port final : public SerialPort {
   public:
    Port(ProgramRun& run, SerialPort& port) : run_(run), port_(port) {}
    bool open(int portNumber) override {
      run_.record("serial open " + std::to_string(portNumber));
      return port_.open(portNumber);
    }
    std::string openFailure() const override { return port_.openFailure(); }
    void configureLine() override { port_.configureLine(); }
    std::size_t read(unsigned char* buffer, std::size_t capacity) override {
      return port_.read(buffer, capacity);
    }
    void close() override {
      run_.record("serial close");
      port_.close();
    }

   private:
    ProgramRun& run_;
    SerialPort& port_;
  };

  class Datagrams final : public DatagramSender {
   public:
    explicit Datagrams(ProgramRun& run) : run_(run) {}
    void open() override {
      run_.record("datagrams open");
      run_.fake.datagrams.open();
    }
    // Sends are forwarded unlogged; only open and close mark start-up and shutdown.
    void send(std::span<const char> bytes) override { run_.fake.datagrams.send(bytes); }
    void close() override {
      run_.record("datagrams close");
      run_.fake.datagrams.close();
    }

   private:
    ProgramRun& run_;
  };

  class Input final : public InputInjector {
   public:
    explicit Input(ProgramRun& run) : run_(run) {}
    std::uint16_t scanCodeOf(std::uint16_t virtualKey) override {
      // Each scan-code lookup is logged with its virtual key.
      run_.record("scan code " + std::to_string(virtualKey));
      return run_.fake.input.scanCodeOf(virtualKey);
    }
    std::optional<KeyRepeat> keyRepeat() override { return run_.fake.input.keyRepeat(); }
    void sendKey(const KeyInput& input) override { run_.fake.input.sendKey(input); }
    void sendMouse(const MouseInput& input) override { run_.fake.input.sendMouse(input); }

   private:
    ProgramRun& run_;
  };

  class Session final : public SessionEvents {
   public:
    explicit Session(ProgramRun& run) : run_(run) {}
    void listen(SessionListener* listener) override {
      // A null listener means listening stops, and it is logged as such.
      run_.record(listener != nullptr ? "session listen" : "session stop");
      run_.fake.session.listen(listener);
    }

   private:
    ProgramRun& run_;
  };

  explicit Probes(ProgramRun& run)
      : guard(run),
        tray(run),
        port(run, run.serialPort_),
        datagrams(run),
        input(run),
        session(run) {}

  Guard guard;
  Tray tray;
  Port port;
  Datagrams datagrams;
  Input input;
  Session session;
};

ProgramRun::ProgramRun(Size screen)
    : fake(screen), serialPort_(fake.serialPort), sleeper_(fake.sleeper) {
  // Probes is built in the body, after fake and serialPort_ are initialised, because the Port
  // probe takes serialPort_ by reference and the others forward to fake.
  probes_ = std::make_unique<Probes>(*this);
}

// Only the serial port and the sleeper are replaced; every other service stays a fake.
ProgramRun::ProgramRun(Size screen, SerialPort& serialPort, Sleeper& sleeper)
    : fake(screen), serialPort_(serialPort), sleeper_(sleeper) {
  probes_ = std::make_unique<Probes>(*this);
}

ProgramRun::~ProgramRun() = default;

int ProgramRun::run() {
  // The probes take the place of the tray, serial port, datagrams, input, guard and session. The
  // sleeper is whichever one was given, and the rest come straight from the fakes.
  Platform platform{fake.windows,     probes_->tray,     fake.menu,          fake.messageBox,
                    fake.fileDialogs, probes_->port,     probes_->datagrams, probes_->input,
                    probes_->guard,   sleeper_,          probes_->session,   fake.osc,
                    fake.watchdog,    fake.virtualInput, fake.focus,         fake.autostart,
                    fake.folders};
  return runApplication(platform, outputOptions, startInTray);
}

std::string ProgramRun::windowState() const {
  // Before the tray icon is added, mainWindow_ is kNoWindow and no surface is found, and the same
  // holds once the window is gone.
  const SurfaceFake* surface = fake.display.surfaceOf(mainWindow_);
  if (surface == nullptr) {
    return "no window";
  }
  return surface->visible() ? "shown" : "hidden";
}

bool ProgramRun::drewText(std::string_view text) const {
  for (const DrawOp& op : fake.display.ops()) {
    if (op.op == DrawOpKind::text && op.text == text) {
      return true;
    }
  }
  return false;
}

void ProgramRun::click(Point client) {
  const SurfaceFake* surface = fake.display.surfaceOf(mainWindow_);
  ASSERT_NE(surface, nullptr) << "no main window to click in";
  // Client point to screen point: (185, 235) with the client area's top-left at (100, 50) gives
  // (285, 285).
  const Point screen{surface->client().left + client.x, surface->client().top + client.y};
  // The pointer moves first and is then pressed and released at the same point, as in a real
  // click.
  fake.windows.pointerMoved(screen);
  fake.windows.pointerPressed(screen, PointerButton::left);
  fake.windows.pointerReleased(screen, PointerButton::left);
}

void ProgramRun::pressKey(std::uint32_t virtualKey) {
  fake.windows.keyPressed(mainWindow_, virtualKey);
  fake.windows.keyReleased(mainWindow_, virtualKey);
}

void ProgramRun::rightClickTray() {
  // The tray notification carries the mouse message as its last argument. The menu then returns
  // whatever choice was scripted.
  fake.windows.postMessage(mainWindow_, kMessageTrayNotify, 0, kMessageRightButtonDown);
}

void ProgramRun::leftClickTray() {
  fake.windows.postMessage(mainWindow_, kMessageTrayNotify, 0, kMessageLeftButtonDown);
}

void ProgramRun::record(std::string_view call) {
  // Each entry reads "call: window state", for example "serial close: hidden".
  log_.push_back(std::string(call) + ": " + windowState());
}

void scriptExitFromTray(ProgramRun& run) {
  run.script([&run] {
    // The choice is scripted before the right click, so the menu that click opens returns the exit
    // command.
    run.fake.menu.scriptChoice(kCommandExit);
    run.rightClickTray();
  });
}
