// The least processor time any program can cost that reads the platform's serial line in a
// reader thread and sends one record a pass, a pass every millisecond: the program's own reader
// and record on this system's serial port, socket and sleep, and nothing else (no windows, no
// keys). scripts/measure-walk-cpu measures the program against it, on Linux and under Wine.
//   record_floor PORT     reads COM port PORT as the program does; runs until killed

#include <cstdio>
#include <cstdlib>

#include "locomotion/walk_state.h"
#include "output/telemetry_sender.h"
#include "platform/wake_signal.h"
#include "sensor/sensor_link.h"
#include "sensor/serial_reader.h"
#include "settings/settings_file.h"

#ifdef _WIN32
#include "platform/win32/win32_datagram.h"
#include "platform/win32/win32_serial.h"
#include "platform/win32/win32_sleeper.h"
#include "platform/win32/win32_timer_period.h"
using DatagramSenderHere = DatagramSenderWin32;
using SerialPortHere = SerialPortWin32;
using SleeperHere = SleeperWin32;
#else
#include "platform/posix/posix_datagram.h"
#include "platform/posix/posix_serial.h"
#include "platform/posix/posix_sleeper.h"
#include "platform/posix/posix_timer_slack.h"
using DatagramSenderHere = DatagramSenderPosix;
using SerialPortHere = SerialPortPosix;
using SleeperHere = SleeperPosix;
#endif

namespace {

// The loop sleeps a millisecond whatever arrives: no one waits for the reader's signal.
class NobodyWakes final : public WakeSignal {
 public:
  void raise() override {}
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || std::atoi(argv[1]) <= 0) {
    std::fputs("usage: record_floor PORT\n", stderr);
    return 2;
  }
  // The program's own timing of a 1 ms wait.
#ifdef _WIN32
  const TimerPeriodWin32 timerPeriod;
#else
  tightenTimerSlack();
#endif
  // The reader thread runs until the process ends, so what it touches lives as long.
  static SensorLink link;
  static SerialPortHere port;
  static NobodyWakes nobody;
  SleeperHere sleeper;
  openPort(link, std::atoi(argv[1]), port, sleeper, nobody);
  if (link.connected.load() == 0) {
    return 1;
  }
  WalkState state;
  loadSettingsFromText(state, "");
  DatagramSenderHere socket;
  TelemetrySender telemetry(socket);
  telemetry.open();
  for (;;) {
    state.updateLocomotion(link);
    telemetry.send(state);
    sleeper.sleepMilliseconds(1);
  }
}
