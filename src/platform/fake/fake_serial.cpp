#include "platform/fake/fake_serial.h"

#include <algorithm>

void SerialPortFake::addPort(int portNumber) {
  std::lock_guard lock(mutex_);
  ports_.insert(portNumber);
  refusals_.erase(portNumber);
}

void SerialPortFake::refusePort(int portNumber, std::string failure) {
  std::lock_guard lock(mutex_);
  refusals_[portNumber] = std::move(failure);
}

void SerialPortFake::unplug(int portNumber) {
  {
    std::lock_guard lock(mutex_);
    ports_.erase(portNumber);
    refusals_.erase(portNumber);
    if (openPort_ == portNumber) {
      lineGone_ = true;
      bytes_.clear();
    }
  }
  arrived_.notify_all();
}

void SerialPortFake::feed(std::string_view bytes) {
  {
    std::lock_guard lock(mutex_);
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  }
  arrived_.notify_all();
}

std::vector<int> SerialPortFake::openAttempts() const {
  std::lock_guard lock(mutex_);
  return openAttempts_;
}

int SerialPortFake::closes() const {
  std::lock_guard lock(mutex_);
  return closes_;
}

bool SerialPortFake::isOpen() const {
  std::lock_guard lock(mutex_);
  return openPort_ != kNone;
}

bool SerialPortFake::lineConfigured() const {
  std::lock_guard lock(mutex_);
  return lineConfigured_;
}

bool SerialPortFake::open(int portNumber) {
  std::lock_guard lock(mutex_);
  openAttempts_.push_back(portNumber);
  if (const auto refusal = refusals_.find(portNumber); refusal != refusals_.end()) {
    openFailure_ = refusal->second;
    return false;
  }
  if (!ports_.contains(portNumber)) {
    openFailure_ = "port " + std::to_string(portNumber) + ": no such port";
    return false;
  }
  openFailure_.clear();
  openPort_ = portNumber;
  lineGone_ = false;
  return true;
}

std::string SerialPortFake::openFailure() const {
  std::lock_guard lock(mutex_);
  return openFailure_;
}

void SerialPortFake::configureLine() {
  std::lock_guard lock(mutex_);
  lineConfigured_ = true;
}

std::size_t SerialPortFake::read(unsigned char* buffer, std::size_t capacity) {
  std::unique_lock lock(mutex_);
  arrived_.wait(lock, [this] { return !bytes_.empty() || lineGone_; });
  if (lineGone_) {
    return 0;
  }
  const std::size_t count = std::min(capacity, bytes_.size());
  std::copy_n(bytes_.begin(), count, buffer);
  bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(count));
  return count;
}

void SerialPortFake::close() {
  std::lock_guard lock(mutex_);
  if (openPort_ != kNone) {
    openPort_ = kNone;
    ++closes_;
  }
}
