#include "platform/x11/x11_server_watch.h"

#include <X11/Xlib-xcb.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <cstdlib>

namespace {

// How often the question is asked, and how long its answer may take. A busy server answers in
// well under a millisecond; a quarter of a second without an answer is a server that has stopped.
constexpr std::chrono::milliseconds kAskEvery{50};
constexpr std::chrono::milliseconds kAnswerWithin{250};
// A pass asks several times; one look serves them all. What a pass sends meanwhile is far less
// than the room left in the socket above the unread limit.
constexpr std::chrono::milliseconds kLookEvery{5};

// The kernel's default send buffer of a Unix socket, for a connection that does not tell its own.
constexpr int kDefaultSendBuffer = 212992;

}  // namespace

ServerWatchX11::ServerWatchX11(Display* display)
    : display_(display), connection_(XGetXCBConnection(display)) {
  int sendBuffer = 0;
  socklen_t length = sizeof sendBuffer;
  if (::getsockopt(ConnectionNumber(display_), SOL_SOCKET, SO_SNDBUF, &sendBuffer, &length) != 0 ||
      sendBuffer <= 0) {
    sendBuffer = kDefaultSendBuffer;
  }
  unreadLimit_ = sendBuffer / 4;
}

bool ServerWatchX11::keepsUp() {
  const Clock::time_point now = Clock::now();
  if (now - lookedAt_ < kLookEvery) {
    return keptUp_;
  }
  lookedAt_ = now;
  if (question_) {
    void* reply = nullptr;
    xcb_generic_error_t* error = nullptr;
    // Reads what has come without waiting; true once the answer (or an error for it) is in.
    if (xcb_poll_for_reply(connection_, *question_, &reply, &error) != 0) {
      std::free(reply);
      std::free(error);
      question_.reset();
    }
  }
  if (!question_ && now - askedAt_ >= kAskEvery) {
    question_ = xcb_get_input_focus(connection_).sequence;
    askedAt_ = now;
    xcb_flush(connection_);
  }
  const bool answerLate = question_ && now - askedAt_ > kAnswerWithin;
  keptUp_ = !answerLate && unreadBytes() <= unreadLimit_;
  return keptUp_;
}

// What the server has not read yet of what was sent on the connection (with the kernel's own
// bookkeeping per write on a Unix socket).
int ServerWatchX11::unreadBytes() const {
  int unread = 0;
  if (::ioctl(ConnectionNumber(display_), TIOCOUTQ, &unread) != 0) {
    return 0;
  }
  return unread;
}
