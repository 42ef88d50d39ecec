#include "platform/linux/linux_session_events.h"

#include "platform/x11/x11_report.h"

void SessionEventsLinux::listen(SessionListener* listener) {
  stopWatching();
  listener_ = listener;
  if (listener_ == nullptr) {
    return;
  }
  signals_.catchSignals();
  if (signals_.descriptor() >= 0) {
    display_.watchDescriptor(signals_.descriptor(), [this] {
      if (signals_.takeSignals()) {
        listener_->endRequested();
      }
    });
  }
  watchedGuard_ = guard_.requestDescriptor();
  if (watchedGuard_ >= 0) {
    display_.watchDescriptor(watchedGuard_, [this] {
      if (guard_.takeShowRequests()) {
        listener_->showRequested();
      }
    });
  }
  setX11ConnectionLostAction([this] { listener_->displayLost(); });
}

void SessionEventsLinux::stopWatching() {
  if (listener_ == nullptr) {
    return;
  }
  setX11ConnectionLostAction(nullptr);
  display_.unwatchDescriptor(signals_.descriptor());
  if (watchedGuard_ >= 0) {
    display_.unwatchDescriptor(watchedGuard_);
    watchedGuard_ = -1;
  }
}
