#pragma once

// SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1 and SIGUSR2 (Ctrl-C, kill, a closed terminal,
// Ctrl-\) as something to read. The handler only writes a byte into a pipe; the main thread
// sees the pipe's read end become readable in its wait for events and ends the program in order
// from there.
class TerminationSignalsPosix {
 public:
  TerminationSignalsPosix() = default;
  TerminationSignalsPosix(const TerminationSignalsPosix&) = delete;
  TerminationSignalsPosix& operator=(const TerminationSignalsPosix&) = delete;

  // Installs the handlers, once per process. From then on these signals no longer end the
  // process by themselves. Reports and keeps the default handling when the pipe cannot be made.
  void catchSignals();
  // The pipe's read end; -1 before catchSignals.
  int descriptor() const;
  // Empties the pipe; true when a signal came since the last call.
  bool takeSignals();
};
