#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gamepad.h"
#include "platform/input_injector.h"
#include "platform/osc_sender.h"

// What the program holds outside itself at one moment: the keys it pressed (by the backend's
// scan code) and the mouse button it holds, the OSC axes whose last value was not 0, with
// their destination, and whether the virtual gamepad's sticks are off centre. Another thread or
// process lets go of it when the program cannot.
struct HeldOutputs {
  std::vector<std::uint16_t> keys;
  bool button = false;
  std::string oscHost;  // empty while no OSC destination is open
  std::uint16_t oscPort = 0;
  std::vector<std::string> oscMoving;
  bool padOffCentre = false;

  bool anything() const { return !keys.empty() || button || !oscMoving.empty() || padOffCentre; }

  // One text, ended by a line "end", that fromText reads back.
  std::string text() const;
  static HeldOutputs fromText(std::string_view text);

  bool operator==(const HeldOutputs&) const = default;
};

// Lets go of `held` through `input` and `osc` (connections of their own, not the program's):
// each key up, the button up, each moving axis to 0, three times as every stop is sent.
void letGoOf(const HeldOutputs& held, InputInjector& input, OscSender& osc);

// Keeps HeldOutputs up to date from the program's input, OSC and gamepad as they pass through
// the wrappers it hands out. The program sends on one thread; the record may be read on any.
class HeldOutputsRecord {
 public:
  HeldOutputsRecord(InputInjector& input, OscSender& osc);
  HeldOutputsRecord(const HeldOutputsRecord&) = delete;
  HeldOutputsRecord& operator=(const HeldOutputsRecord&) = delete;
  ~HeldOutputsRecord();

  // What the program uses in place of the two it was given.
  InputInjector& input();
  OscSender& osc();
  // The virtual gamepad from now on (null: none), and what the program moves it through. The
  // pad must be detached before it goes.
  void attachGamepad(Gamepad* pad);
  Gamepad& gamepad();
  // Centres the attached pad's sticks when they are off centre: the pad is the program's own
  // device, reached from any thread without waiting for the program's sends.
  void centreGamepad();

  HeldOutputs now() const;
  // Called on the sending thread after each change, with what is held from then on.
  void onChange(std::function<void(const HeldOutputs&)> listener);
  // While paused, only what lets go passes (key and button releases, OSC zeros); what would
  // press or move is dropped. Takes effect between two sends, never inside one.
  void pause(bool paused);

 private:
  class RecordingInput;
  class RecordingOsc;
  class RecordingGamepad;
  void change(const std::function<void(HeldOutputs&)>& edit);

  std::mutex sending_;  // held through each send, so a pause falls between two
  bool paused_ = false;
  mutable std::mutex mutex_;
  HeldOutputs held_;
  std::function<void(const HeldOutputs&)> listener_;
  std::unique_ptr<RecordingInput> input_;
  std::unique_ptr<RecordingOsc> osc_;
  std::unique_ptr<RecordingGamepad> gamepad_;
  std::mutex padMutex_;  // around the attached pad and every move of it
  Gamepad* pad_ = nullptr;
};
