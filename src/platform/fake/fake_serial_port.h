#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>
#include <string_view>
#include <vector>

#include "platform/serial_port.h"

// A serial port without a device file: the test says which port numbers
// exist and feeds the bytes the device would send. Thread-safe: the reader
// thread reads while the test feeds.
class FakeSerialPort final : public SerialPort {
 public:
  void addPort(int portNumber);
  // Bytes the device sends; read hands them out in order.
  void feed(std::string_view bytes);
  // The device end goes away: reads fail from now on once the bytes fed are read.
  void hangUp();

  // Port numbers of every open attempt, in order.
  std::vector<int> openAttempts() const;
  bool lineConfigured() const;

  bool open(int portNumber) override;
  void configureLine() override;
  std::size_t read(unsigned char* buffer, std::size_t capacity) override;

 private:
  mutable std::mutex mutex_;
  std::condition_variable arrived_;
  std::set<int> ports_;
  std::vector<int> openAttempts_;
  std::deque<unsigned char> bytes_;
  bool lineConfigured_ = false;
  bool hungUp_ = false;
};
