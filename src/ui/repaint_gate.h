#pragma once

#include <cstdint>
#include <optional>
#include <utility>

// A screen frame, in milliseconds: values that change faster than a screen shows are shown at
// most this often, the newest each time.
inline constexpr std::int64_t kRepaintPeriodMs = 16;

// Decides when a window shows what it shows again: only when its change record differs from
// the one last shown, and at most once a screen frame. `Record` holds everything the window
// shows and compares with a defaulted ==, so a field added to it takes part without further
// code. Times are milliseconds on the Sleeper's clock.
template <typename Record>
class RepaintGate {
 public:
  // Whether `now` is to be shown at `nowMs`: nothing was shown yet (or it was forgotten), or
  // `now` differs from what was shown and `periodMs` (a screen frame unless the window asks for
  // longer) passed since.
  bool due(const Record& now, std::int64_t nowMs, std::int64_t periodMs = kRepaintPeriodMs) const {
    return !shown_ || (!(*shown_ == now) && nowMs - shownAtMs_ >= periodMs);
  }
  // `now` was shown at `nowMs`.
  void shown(Record now, std::int64_t nowMs) {
    shown_ = std::move(now);
    shownAtMs_ = nowMs;
  }
  // What was shown last; nothing before the first showing and after forget.
  const std::optional<Record>& lastShown() const { return shown_; }
  // What shows may have been changed outside the record (a command rewrote a display, the
  // window was shown again): the next look shows at once.
  void forget() { shown_.reset(); }

 private:
  std::optional<Record> shown_;
  std::int64_t shownAtMs_ = 0;
};
