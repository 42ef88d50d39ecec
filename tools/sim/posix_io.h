#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

// The few operating-system services veltrad-sim needs, all POSIX. The rest of
// the simulator is plain C++.

// A pseudo-terminal whose slave side stands in for the device's serial port,
// reachable through a symbolic link such as "com3" in the working folder.
class PtyDevice {
 public:
  // Opens the pseudo-terminal in raw mode and links its slave as `linkName`,
  // replacing an old link of that name (never a file that is not a link).
  // Returns nothing and says why in `error` on failure.
  static std::unique_ptr<PtyDevice> open(const std::string& linkName, std::string& error);

  // Removes the link, if it still points at this pseudo-terminal.
  ~PtyDevice();

  PtyDevice(const PtyDevice&) = delete;
  PtyDevice& operator=(const PtyDevice&) = delete;

  // Sends the bytes while someone has the port open. Like a device whose
  // line nobody listens to, drops them otherwise, and drops what does not fit
  // while the reader lags (the next "!" realigns it).
  void write(std::string_view bytes);

  // Waits until someone opens the port (true) or a stop signal arrives (false).
  bool waitForReader() const;

  const std::string& slavePath() const { return slavePath_; }

 private:
  bool hasReader() const;
  PtyDevice(int master, std::string slavePath, std::string linkName);

  int master_;
  std::string slavePath_;
  std::string linkName_;
};

// SIGINT and SIGTERM ask the program to stop (see stopRequested); a closed
// pipe on standard output becomes a write error instead of a signal.
void installStopHandlers();
bool stopRequested();

bool standardInputIsTerminal();

// Standard input switched to unbuffered, silent key reading for as long as
// the object lives. Ctrl-C still raises SIGINT.
class TerminalKeys {
 public:
  TerminalKeys();
  ~TerminalKeys();
  TerminalKeys(const TerminalKeys&) = delete;
  TerminalKeys& operator=(const TerminalKeys&) = delete;

  // Waits until `deadline` and returns the bytes typed meanwhile; returns
  // early with what it has as soon as anything was typed or a stop signal
  // arrived.
  std::string readUntil(std::chrono::steady_clock::time_point deadline);

 private:
  bool restore_ = false;
  struct Saved;
  std::unique_ptr<Saved> saved_;
};
