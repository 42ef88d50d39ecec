#pragma once

#include "platform/posix/posix_instance_guard.h"
#include "platform/posix/posix_termination_signals.h"
#include "platform/session_events.h"
#include "platform/x11/x11_display.h"

// The requests from outside on the Linux desktop: termination signals and later starts (through
// the single-instance guard) are served from the X display's wait for events; a lost X
// connection calls the listener from Xlib's handler just before the process ends.
class SessionEventsLinux final : public SessionEvents {
 public:
  SessionEventsLinux(DisplayX11& display, InstanceGuardPosix& guard)
      : display_(display), guard_(guard) {}
  ~SessionEventsLinux() override { listen(nullptr); }
  SessionEventsLinux(const SessionEventsLinux&) = delete;
  SessionEventsLinux& operator=(const SessionEventsLinux&) = delete;

  // The guard must be held already, or its requests are not heard.
  void listen(SessionListener* listener) override;

 private:
  void stopWatching();

  DisplayX11& display_;
  InstanceGuardPosix& guard_;
  TerminationSignalsPosix signals_;
  SessionListener* listener_ = nullptr;
  int watchedGuard_ = -1;
};
