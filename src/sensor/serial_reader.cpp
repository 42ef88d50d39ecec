#include "sensor/serial_reader.h"

#include <thread>

#include "platform/serial_port.h"
#include "platform/sleeper.h"
#include "sensor/sensor_link.h"

void openPort(SensorLink& link, std::int32_t comID, SerialPort& port, Sleeper& sleeper) {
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
  std::thread reader([&port, &link] { SerialReader(port, link).run(); });
  link.readerThread = reader.native_handle();
  link.readerThreadId = reader.get_id();
  reader.detach();

  sleeper.sleepMilliseconds(kFirstZeroDelayMs);
  link.captureZero();
}

void closeLostPort(SensorLink& link) {
  // The reader marked the line lost after its last read, and touches nothing after it.
  if (link.lineLost.load(std::memory_order_acquire) == 0) {
    return;
  }
  link.readerThread = {};
  link.readerThreadId = {};
  link.portHandle->close();
  link.portHandle = nullptr;
  link.lineLost.store(0, std::memory_order_relaxed);
  link.connected.store(0, std::memory_order_relaxed);
}

void SerialReader::run() {
  unsigned char byte = 0;
  while (port_.readByte(byte)) {
    parser_.feed(byte);
  }
  link_.lineLost.store(1, std::memory_order_release);
}
