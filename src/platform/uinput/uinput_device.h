#pragma once

#include <linux/input.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

// An absolute axis of a virtual device, in the device's own units.
struct UinputAxis {
  std::uint16_t code = 0;  // ABS_X, ...
  std::int32_t minimum = 0;
  std::int32_t maximum = 0;
  std::int32_t fuzz = 0;
  std::int32_t flat = 0;
};

// What a virtual device is: its name and identity as programs see them, and the events it can
// send.
struct UinputSetup {
  std::string name;
  std::uint16_t bus = 0;  // BUS_USB, BUS_VIRTUAL, ...
  std::uint16_t vendor = 0;
  std::uint16_t product = 0;
  std::uint16_t version = 0;
  std::vector<std::uint16_t> keys;          // EV_KEY codes, buttons included
  std::vector<std::uint16_t> relativeAxes;  // EV_REL codes
  std::vector<UinputAxis> absoluteAxes;
};

// One virtual input device made through the kernel's /dev/uinput. Every program that reads input
// devices sees it as if it were plugged in, under any display server. The kernel destroys it when
// its descriptor closes, however the program ends, and releases every key it held down as it
// does.
class UinputDevice {
 public:
  // Makes the device. Null when it cannot be made, with the reason in `error`
  // ("/dev/uinput: Permission denied").
  static std::unique_ptr<UinputDevice> create(const UinputSetup& setup, std::string& error);

  UinputDevice(const UinputDevice&) = delete;
  UinputDevice& operator=(const UinputDevice&) = delete;
  ~UinputDevice();

  // Sends `events` and one SYN_REPORT after them in one write, so that readers take them as one
  // change and no other thread's events come between. Any thread; nothing after destroy.
  void emit(std::span<const input_event> events);

  // Takes the device away now (programs see it unplugged). Any thread.
  void destroy();

 private:
  explicit UinputDevice(int descriptor) : descriptor_(descriptor) {}

  std::mutex mutex_;
  int descriptor_;
  bool writeFailureReported_ = false;
};

// An input event for emit, without a time stamp (the kernel stamps it).
input_event uinputEvent(std::uint16_t type, std::uint16_t code, std::int32_t value);
