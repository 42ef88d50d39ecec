#include "sensor/serial_reader.h"

#include <array>
#include <chrono>
#include <thread>

#include "platform/serial_port.h"
#include "platform/sleeper.h"
#include "platform/wake_signal.h"
#include "sensor/sensor_link.h"

void openPort(SensorLink& link, std::int32_t comID, SerialPort& port, Sleeper& sleeper,
              WakeSignal& frameArrived) {
  // While connected, the link stays on its port.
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

  // Detached: it ends by itself once its line is gone, and a reader of a device still
  // connected ends with the process.
  std::thread reader(
      [&port, &link, &frameArrived] { SerialReader(port, link, frameArrived).run(); });
  link.readerThreadId = reader.get_id();
  reader.detach();

  sleeper.sleepMilliseconds(kFirstZeroDelayMs);
  link.captureZero();
}

void closeLostPort(SensorLink& link) {
  // The reader marked the line lost after its last read, and touches neither after it.
  if (link.lineLost.load(std::memory_order_acquire) == 0) {
    return;
  }
  link.readerThreadId = {};
  link.portHandle->close();
  link.portHandle = nullptr;
  link.lineLost.store(0, std::memory_order_relaxed);
  link.connected.store(0, std::memory_order_relaxed);
}

void SerialReader::run() {
  std::array<unsigned char, kReadBlockSize> block;
  for (;;) {
    const std::size_t count = port_.read(block.data(), block.size());
    if (count == 0) {
      break;
    }
    if (link_.tap.armed()) {
      const auto arrival = std::chrono::steady_clock::now().time_since_epoch();
      link_.tap.offer({block.data(), count},
                      std::chrono::duration_cast<std::chrono::nanoseconds>(arrival).count());
    }
    if (parser_.feed(block.data(), count)) {
      link_.frameReceived.store(1, std::memory_order_release);
      frameArrived_.raise();
    }
  }
  link_.lineLost.store(1, std::memory_order_release);
  // The wake signal is the platform's and outlives every reader.
  frameArrived_.raise();
}
