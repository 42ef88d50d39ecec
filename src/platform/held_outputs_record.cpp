#include "platform/held_outputs_record.h"

#include <algorithm>
#include <string>
#include <utility>

namespace {

template <typename Container, typename Value>
void insertOnce(Container& values, const Value& value) {
  if (std::find(values.begin(), values.end(), value) == values.end()) {
    values.push_back(value);
  }
}

template <typename Container, typename Value>
void erase(Container& values, const Value& value) {
  values.erase(std::remove(values.begin(), values.end(), value), values.end());
}

}  // namespace

class HeldOutputsRecord::RecordingInput final : public InputInjector {
 public:
  RecordingInput(HeldOutputsRecord& record, InputInjector& inner)
      : record_(record), inner_(inner) {}

  std::uint16_t scanCodeOf(std::uint16_t virtualKey) override {
    return inner_.scanCodeOf(virtualKey);
  }
  std::optional<KeyRepeat> keyRepeat() override { return inner_.keyRepeat(); }
  bool userHoldsKey(std::uint16_t virtualKey) override { return inner_.userHoldsKey(virtualKey); }
  void sendKey(const KeyInput& input) override {
    std::lock_guard sending(record_.sending_);
    if (record_.paused_ && (input.flags & kKeyEventKeyUp) == 0) {
      return;
    }
    inner_.sendKey(input);
    const std::uint16_t key = (input.flags & kKeyEventScanCode) != 0
                                  ? input.scanCode
                                  : inner_.scanCodeOf(input.virtualKey);
    if (key == 0) {
      return;
    }
    record_.change([&](HeldOutputs& held) {
      if ((input.flags & kKeyEventKeyUp) != 0) {
        erase(held.keys, key);
      } else {
        insertOnce(held.keys, key);
      }
    });
  }
  void sendMouse(const MouseInput& input) override {
    std::lock_guard sending(record_.sending_);
    if (record_.paused_ && (input.flags & (kMouseEventMove | kMouseEventLeftDown)) != 0) {
      return;
    }
    inner_.sendMouse(input);
    if ((input.flags & (kMouseEventLeftDown | kMouseEventLeftUp)) != 0) {
      record_.change(
          [&](HeldOutputs& held) { held.button = (input.flags & kMouseEventLeftUp) == 0; });
    }
  }
  void flush() override { inner_.flush(); }

 private:
  HeldOutputsRecord& record_;
  InputInjector& inner_;
};

class HeldOutputsRecord::RecordingOsc final : public OscSender {
 public:
  RecordingOsc(HeldOutputsRecord& record, OscSender& inner) : record_(record), inner_(inner) {}

  bool open(const std::string& host, std::uint16_t port) override {
    const bool opened = inner_.open(host, port);
    record_.change([&](HeldOutputs& held) {
      held.oscHost = opened ? host : std::string();
      held.oscPort = opened ? port : 0;
      held.oscMoving.clear();
    });
    return opened;
  }
  void sendFloat(std::string_view address, float value) override {
    std::lock_guard sending(record_.sending_);
    if (record_.paused_ && value != 0.0f) {
      return;
    }
    inner_.sendFloat(address, value);
    const std::string name(address);
    record_.change([&](HeldOutputs& held) {
      if (value == 0.0f) {
        erase(held.oscMoving, name);
      } else {
        insertOnce(held.oscMoving, name);
      }
    });
  }
  void close() override {
    inner_.close();
    record_.change([](HeldOutputs& held) {
      held.oscHost.clear();
      held.oscPort = 0;
      held.oscMoving.clear();
    });
  }

 private:
  HeldOutputsRecord& record_;
  OscSender& inner_;
};

class HeldOutputsRecord::RecordingGamepad final : public Gamepad {
 public:
  explicit RecordingGamepad(HeldOutputsRecord& record) : record_(record) {}

  void moveSticks(const PadSticks& sticks) override {
    std::lock_guard sending(record_.sending_);
    const bool centred = sticks == PadSticks{};
    if (record_.paused_ && !centred) {
      return;
    }
    {
      std::lock_guard pad(record_.padMutex_);
      if (record_.pad_ == nullptr) {
        return;
      }
      record_.pad_->moveSticks(sticks);
    }
    record_.change([&](HeldOutputs& held) { held.padOffCentre = !centred; });
  }

 private:
  HeldOutputsRecord& record_;
};

HeldOutputsRecord::HeldOutputsRecord(InputInjector& input, OscSender& osc)
    : input_(std::make_unique<RecordingInput>(*this, input)),
      osc_(std::make_unique<RecordingOsc>(*this, osc)),
      gamepad_(std::make_unique<RecordingGamepad>(*this)) {}

HeldOutputsRecord::~HeldOutputsRecord() = default;

InputInjector& HeldOutputsRecord::input() {
  return *input_;
}

OscSender& HeldOutputsRecord::osc() {
  return *osc_;
}

void HeldOutputsRecord::attachGamepad(Gamepad* pad) {
  {
    std::lock_guard lock(padMutex_);
    pad_ = pad;
  }
  change([](HeldOutputs& held) { held.padOffCentre = false; });
}

Gamepad& HeldOutputsRecord::gamepad() {
  return *gamepad_;
}

void HeldOutputsRecord::centreGamepad() {
  if (!now().padOffCentre) {
    return;
  }
  std::lock_guard lock(padMutex_);
  if (pad_ != nullptr) {
    pad_->moveSticks({});
  }
}

HeldOutputs HeldOutputsRecord::now() const {
  std::lock_guard lock(mutex_);
  return held_;
}

void HeldOutputsRecord::onChange(std::function<void(const HeldOutputs&)> listener) {
  listener_ = std::move(listener);
}

void HeldOutputsRecord::pause(bool paused) {
  std::lock_guard sending(sending_);
  paused_ = paused;
}

void HeldOutputsRecord::change(const std::function<void(HeldOutputs&)>& edit) {
  HeldOutputs after;
  {
    std::lock_guard lock(mutex_);
    HeldOutputs before = held_;
    edit(held_);
    if (held_ == before) {
      return;
    }
    after = held_;
  }
  if (listener_) {
    listener_(after);
  }
}
