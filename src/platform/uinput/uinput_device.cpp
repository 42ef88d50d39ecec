#include "platform/uinput/uinput_device.h"

#include <fcntl.h>
#include <linux/uinput.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/report_line.h"

namespace {

constexpr const char* kUinputPath = "/dev/uinput";

bool declare(int descriptor, unsigned long request, unsigned long value) {
  return ::ioctl(descriptor, request, value) == 0;
}

bool declareAll(int descriptor, const UinputSetup& setup) {
  bool ok = true;
  if (!setup.keys.empty()) {
    ok = ok && declare(descriptor, UI_SET_EVBIT, EV_KEY);
    for (const std::uint16_t key : setup.keys) {
      ok = ok && declare(descriptor, UI_SET_KEYBIT, key);
    }
  }
  if (!setup.relativeAxes.empty()) {
    ok = ok && declare(descriptor, UI_SET_EVBIT, EV_REL);
    for (const std::uint16_t axis : setup.relativeAxes) {
      ok = ok && declare(descriptor, UI_SET_RELBIT, axis);
    }
  }
  if (!setup.absoluteAxes.empty()) {
    ok = ok && declare(descriptor, UI_SET_EVBIT, EV_ABS);
    for (const UinputAxis& axis : setup.absoluteAxes) {
      uinput_abs_setup abs{};
      abs.code = axis.code;
      abs.absinfo.minimum = axis.minimum;
      abs.absinfo.maximum = axis.maximum;
      abs.absinfo.fuzz = axis.fuzz;
      abs.absinfo.flat = axis.flat;
      ok = ok && declare(descriptor, UI_SET_ABSBIT, axis.code) &&
           ::ioctl(descriptor, UI_ABS_SETUP, &abs) == 0;
    }
  }
  uinput_setup identity{};
  identity.id.bustype = setup.bus;
  identity.id.vendor = setup.vendor;
  identity.id.product = setup.product;
  identity.id.version = setup.version;
  std::snprintf(identity.name, sizeof identity.name, "%s", setup.name.c_str());
  return ok && ::ioctl(descriptor, UI_DEV_SETUP, &identity) == 0 &&
         ::ioctl(descriptor, UI_DEV_CREATE) == 0;
}

}  // namespace

input_event uinputEvent(std::uint16_t type, std::uint16_t code, std::int32_t value) {
  input_event event{};
  event.type = type;
  event.code = code;
  event.value = value;
  return event;
}

std::unique_ptr<UinputDevice> UinputDevice::create(const UinputSetup& setup, std::string& error) {
  const int descriptor = ::open(kUinputPath, O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) {
    error = std::string(kUinputPath) + ": " + std::strerror(errno);
    return nullptr;
  }
  if (!declareAll(descriptor, setup)) {
    error = std::string(kUinputPath) + ": " + std::strerror(errno);
    ::close(descriptor);
    return nullptr;
  }
  return std::unique_ptr<UinputDevice>(new UinputDevice(descriptor));
}

UinputDevice::~UinputDevice() {
  destroy();
}

void UinputDevice::emit(std::span<const input_event> events) {
  std::vector<input_event> report(events.begin(), events.end());
  report.push_back(uinputEvent(EV_SYN, SYN_REPORT, 0));
  const std::size_t bytes = report.size() * sizeof(input_event);
  std::lock_guard lock(mutex_);
  if (descriptor_ < 0) {
    return;
  }
  if (::write(descriptor_, report.data(), bytes) != static_cast<ssize_t>(bytes) &&
      !writeFailureReported_) {
    reportLine("uinput", std::string("cannot send an event: ") + std::strerror(errno));
    writeFailureReported_ = true;
  }
}

void UinputDevice::destroy() {
  std::lock_guard lock(mutex_);
  if (descriptor_ < 0) {
    return;
  }
  ::ioctl(descriptor_, UI_DEV_DESTROY);
  ::close(descriptor_);
  descriptor_ = -1;
}
