#include "sensor/serial_reader.h"

#include <array>
#include <thread>

#include "platform/serial_port.h"
#include "platform/sleeper.h"
#include "platform/wake_signal.h"
#include "sensor/sensor_link.h"

void openPort(SensorLink& link, std::int32_t comID, SerialPort& port, Sleeper& sleeper,
              WakeSignal& frameArrived) {
  // Once connected, the link stays on its port for the rest of the run.
  if (link.connected.load(std::memory_order_relaxed) == 1) {
    return;
  }
  link.reset();
  link.portNumber = comID;
  if (!port.open(comID)) {
    return;
  }
  link.portHandle = &port;
  link.connected.store(1, std::memory_order_relaxed);
  port.configureLine();

  std::thread reader([&port, &link, &sleeper, &frameArrived] {
    SerialReader(port, link, sleeper, frameArrived).run();
  });
  link.readerThread = reader.native_handle();
  link.readerThreadId = reader.get_id();
  reader.detach();

  sleeper.sleepMilliseconds(kFirstZeroDelayMs);
  link.captureZero();
}

void SerialReader::run() {
  std::array<unsigned char, kReadBlockSize> block;
  for (;;) {
    const std::size_t count = port_.read(block.data(), block.size());
    if (count == 0) {
      sleeper_.sleepMilliseconds(kReadRetryDelayMs);
      continue;
    }
    if (parser_.feed(block.data(), count)) {
      frameArrived_.raise();
    }
  }
}
