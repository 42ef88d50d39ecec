#pragma once

// Asks the system for a timer period of 1 ms for as long as it lives. Without it a wait of a
// millisecond lasts until the next system tick, 15.6 ms on many machines and less on others,
// so the main loop's pass rate, and with it the record rate and the turn, would differ from
// machine to machine and from Linux.
class TimerPeriodWin32 {
 public:
  TimerPeriodWin32();
  ~TimerPeriodWin32();
  TimerPeriodWin32(const TimerPeriodWin32&) = delete;
  TimerPeriodWin32& operator=(const TimerPeriodWin32&) = delete;

 private:
  bool granted_ = false;
};
