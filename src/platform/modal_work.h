#pragma once

// The program's own work while a menu or dialog of the platform waits for the user inside a
// call of its own (the tray menu, a file dialog, a message box): the telemetry and the panel's
// values keep flowing, and a request to end closes what is open.
class ModalPass {
 public:
  // Runs one pass of the program's work; returns the milliseconds until the next is due.
  virtual int run() = 0;
  // True once the program must end: an open menu or dialog closes as if dismissed.
  virtual bool endPending() = 0;

 protected:
  ~ModalPass() = default;
};

// Where the application hands its pass to the platform's modal loops, which call it at least as
// often as it asks. Main thread only.
class ModalWork {
 public:
  // `pass` (null for none) must stay valid while it is set.
  void set(ModalPass* pass) { pass_ = pass; }

  // Runs a pass; returns the milliseconds until the next is due, or -1 when none is set.
  int runPass() { return pass_ != nullptr ? pass_->run() : -1; }
  bool endPending() { return pass_ != nullptr && pass_->endPending(); }

 private:
  ModalPass* pass_ = nullptr;
};
