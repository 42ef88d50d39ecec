#include "sensor/serial_reader.h"

#include <thread>

#include "platform/serial_port.h"
#include "platform/sleeper.h"
#include "sensor/sensor_link.h"

void openPort(SensorLink& link, std::int32_t comID, SerialPort& port, Sleeper& sleeper) {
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

  std::thread reader([&port, &link, &sleeper] { SerialReader(port, link, sleeper).run(); });
  link.readerThread = reader.native_handle();
  link.readerThreadId = reader.get_id();
  reader.detach();

  sleeper.sleepMilliseconds(kFirstZeroDelayMs);
  link.captureZero();
}

void SerialReader::run() {
  for (;;) {
    unsigned char byte = 0;
    if (port_.readByte(byte)) {
      parser_.feed(byte);
    } else {
      sleeper_.sleepMilliseconds(kReadRetryDelayMs);
    }
  }
}
