#include "platform/win32/win32_timer_period.h"

#include <windows.h>
// The timer header needs the types of windows.h first.
#include <timeapi.h>

#include "platform/win32/win32_text.h"

namespace {

constexpr UINT kPeriodMs = 1;

}  // namespace

TimerPeriodWin32::TimerPeriodWin32() : granted_(timeBeginPeriod(kPeriodMs) == TIMERR_NOERROR) {
  if (!granted_) {
    reportWin32("the system refused a 1 ms timer period; passes follow the system tick");
  }
}

TimerPeriodWin32::~TimerPeriodWin32() {
  if (granted_) {
    timeEndPeriod(kPeriodMs);
  }
}
