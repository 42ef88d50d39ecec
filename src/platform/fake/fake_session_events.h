#pragma once

#include "platform/session_events.h"

// Hands the test's requests to the listener the program set, as the desktop would.
class SessionEventsFake final : public SessionEvents {
 public:
  void listen(SessionListener* listener) override { listener_ = listener; }
  // The listener the program set now; null when it listens to none.
  SessionListener* listener() const { return listener_; }

 private:
  SessionListener* listener_ = nullptr;
};
