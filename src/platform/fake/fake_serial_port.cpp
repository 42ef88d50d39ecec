#include "platform/fake/fake_serial_port.h"

void FakeSerialPort::addPort(int portNumber) {
  std::lock_guard lock(mutex_);
  ports_.insert(portNumber);
}

void FakeSerialPort::feed(std::string_view bytes) {
  {
    std::lock_guard lock(mutex_);
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  }
  arrived_.notify_all();
}

void FakeSerialPort::hangUp() {
  {
    std::lock_guard lock(mutex_);
    hungUp_ = true;
  }
  arrived_.notify_all();
}

std::vector<int> FakeSerialPort::openAttempts() const {
  std::lock_guard lock(mutex_);
  return openAttempts_;
}

bool FakeSerialPort::lineConfigured() const {
  std::lock_guard lock(mutex_);
  return lineConfigured_;
}

bool FakeSerialPort::open(int portNumber) {
  std::lock_guard lock(mutex_);
  openAttempts_.push_back(portNumber);
  return ports_.contains(portNumber);
}

void FakeSerialPort::configureLine() {
  std::lock_guard lock(mutex_);
  lineConfigured_ = true;
}

bool FakeSerialPort::readByte(unsigned char& byte) {
  std::unique_lock lock(mutex_);
  arrived_.wait(lock, [this] { return !bytes_.empty() || hungUp_; });
  if (bytes_.empty()) {
    return false;
  }
  byte = bytes_.front();
  bytes_.pop_front();
  return true;
}
