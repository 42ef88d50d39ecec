#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/output_options.h"
#include "default_settings.h"
#include "file_text.h"
#include "locomotion/walk_state.h"
#include "platform/fake/fake_platform.h"

// Whole runs of the program on the fake platform, for the tests.

// A fresh folder under the system's temporary folder, removed with its content at the end.
class TemporaryFolder {
 public:
  TemporaryFolder();
  ~TemporaryFolder();
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Runs `scenario` in a child process whose working folder is `folder` (where the program keeps
// ./veltrad.ini) and expects the child to end with every check in it passed; the child prints its
// own failed checks. The program's records are process-wide and its serial reader thread never
// ends, so each whole run of the program needs a process of its own. A child that has not ended
// after a generous deadline is killed and the test fails.
void runInChildProcess(const std::filesystem::path& folder, const std::function<void()>& scenario);

// One whole run of the program on the fake platform. The calls that mark the steps of start-up and
// shutdown are logged, each with the state of the main window at that moment ("no window",
// "hidden", "shown"), so a test reads the order of the steps against the window's life:
// "tray add 0 KorvaneVeltrad: hidden".
//
// Create it with new and never delete it: the reader thread of a device still connected keeps
// using the serial port until the process ends.
class ProgramRun {
 public:
  explicit ProgramRun(Size screen = {1920, 1080});
  // With another serial port and sleeper than the fakes (a real device).
  ProgramRun(Size screen, SerialPort& serialPort, Sleeper& sleeper);
  ~ProgramRun();

  PlatformFake fake;
  // What the command line asks of the OSC output.
  OutputOptions outputOptions;
  bool startInTray = false;

  // Runs the program to its end; returns its exit code.
  int run();
  // Queues a user action (see DisplayFake::script).
  void script(std::function<void()> action) { fake.display.script(std::move(action)); }

  const std::vector<std::string>& log() const { return log_; }
  // The main window: the window the tray icon was added for; kNoWindow before.
  WindowHandle mainWindow() const { return mainWindow_; }
  std::string windowState() const;
  // Whether the main window has drawn `text` since the display's operations were last cleared.
  bool drewText(std::string_view text) const;

  // User actions, for scripted actions. `client` is a point in the main window's client area.
  void click(Point client);
  void pressKey(std::uint32_t virtualKey);
  // A press of the right button on the tray icon (the menu then shows the scripted choice).
  void rightClickTray();
  void leftClickTray();

 private:
  class Probes;
  friend class Probes;

  void record(std::string_view call);

  SerialPort& serialPort_;
  Sleeper& sleeper_;
  std::vector<std::string> log_;
  WindowHandle mainWindow_ = kNoWindow;
  std::unique_ptr<Probes> probes_;
};

// Waits, polling with a generous deadline, until `condition` holds; false when it never did.
bool waitForProgram(const std::function<bool()>& condition);

// The keys and the mouse button that `events`, from the first on, leave held down ("key 87",
// "mouse button").
std::vector<std::string> heldAfter(const std::vector<InjectedEvent>& events);

// Checks `condition` on every scripted action until it holds (then runs `then`) or the deadline
// passed (a failure, then `then` all the same, so the program still ends).
void scriptOnceTrue(ProgramRun& run, std::function<bool()> condition, std::function<void()> then,
                    std::chrono::steady_clock::time_point deadline);
// The same with a generous deadline from when the program reaches it.
void scriptOnceTrue(ProgramRun& run, std::function<bool()> condition, std::function<void()> then);

// Ends the program the way a user does: the tray icon's menu, item "終了".
void scriptExitFromTray(ProgramRun& run);
