#pragma once

// What reaches the program from outside its windows, told to the application. Every call comes
// on the main thread, from inside the window system's message calls (peek, get, wait) or, for
// displayLost, from inside whatever display call found the display gone.
class SessionListener {
 public:
  // Someone asks the program to end (a termination signal, a close request from another
  // program). It ends the way the tray menu's exit does, through the message loop.
  virtual void endRequested() = 0;
  // The desktop session is ending: the process may be ended as soon as this returns, so what
  // must survive is saved before returning.
  virtual void sessionEnding() = 0;
  // The display is gone: nothing can be drawn, removed or released on it any more. The process
  // ends right after this returns.
  virtual void displayLost() = 0;
  // Another start of the program asks this copy to show its window and bring it to the front.
  virtual void showRequested() = 0;

 protected:
  ~SessionListener() = default;
};

// The source of those requests: signals, the desktop session, the display connection, the
// single-instance guard.
class SessionEvents {
 public:
  virtual ~SessionEvents() = default;

  // Sends the requests to `listener` from now on; null stops them. Requests that come while no
  // listener is set are dropped, and a termination signal then no longer ends the process.
  virtual void listen(SessionListener* listener) = 0;
};
