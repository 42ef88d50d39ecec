#pragma once

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/serial_port.h"

// A serial port without a device file: the test plugs devices into port
// numbers, pulls them out again and feeds the bytes the device would send.
// Thread-safe: the reader thread reads while the test feeds.
class SerialPortFake final : public SerialPort {
 public:
  // A device is plugged into port `portNumber`: it opens from now on.
  void addPort(int portNumber);
  // The device of port `portNumber` is pulled out: the port no longer opens,
  // and if it is open, reads fail from now on (bytes not read yet are lost).
  void unplug(int portNumber);
  // Bytes the device sends; read hands them out in order.
  void feed(std::string_view bytes);

  // Port `portNumber` is there but refuses to open, for the reason `failure` (held by another
  // program, say); addPort or unplug ends that.
  void refusePort(int portNumber, std::string failure);

  // Port numbers of every open attempt, in order.
  std::vector<int> openAttempts() const;
  int closes() const;
  bool isOpen() const;
  bool lineConfigured() const;

  bool open(int portNumber) override;
  std::string openFailure() const override;
  void configureLine() override;
  std::size_t read(unsigned char* buffer, std::size_t capacity) override;
  void close() override;

 private:
  static constexpr int kNone = -1;

  mutable std::mutex mutex_;
  std::condition_variable arrived_;
  std::set<int> ports_;
  std::map<int, std::string> refusals_;
  std::string openFailure_;
  std::vector<int> openAttempts_;
  std::deque<unsigned char> bytes_;
  int openPort_ = kNone;
  int closes_ = 0;
  bool lineConfigured_ = false;
  bool lineGone_ = false;
};
