#pragma once

#include <X11/Xlib.h>

#include <chrono>
#include <optional>

struct xcb_connection_t;

// Whether the X server keeps up with one of our connections, found out without ever waiting on
// it: the server has read nearly all that was sent (no more than a quarter of the socket's send
// buffer lies unread), and the question this watch keeps asking (a small request, again a
// twentieth of a second after each answer) was answered in time. A server that is stopped, frozen
// or swamped fails the test within a quarter of a second; whoever asks then holds back drawing,
// flushing and questions of their own, since any of them could block until the server runs on.
class ServerWatchX11 {
 public:
  explicit ServerWatchX11(Display* display);
  ServerWatchX11(const ServerWatchX11&) = delete;
  ServerWatchX11& operator=(const ServerWatchX11&) = delete;

  bool keepsUp();

 private:
  using Clock = std::chrono::steady_clock;

  int unreadBytes() const;

  Display* display_;
  xcb_connection_t* connection_;
  int unreadLimit_;
  std::optional<unsigned int> question_;  // the sequence number of the unanswered question
  Clock::time_point askedAt_{};
  Clock::time_point lookedAt_{};
  bool keptUp_ = true;
};
