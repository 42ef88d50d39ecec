#pragma once

#include <functional>
#include <memory>
#include <mutex>

#include "platform/gamepad.h"
#include "platform/held_outputs.h"
#include "platform/input_injector.h"
#include "platform/osc_sender.h"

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

  // The lock order: sending_ before padMutex_ and before mutex_; padMutex_ before the pad's own
  // lock (inside its moveSticks); padMutex_ and mutex_ are never held together. centreGamepad
  // takes padMutex_ without sending_, so the watchdog does not wait for the program's keys or
  // OSC sends to centre the sticks.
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
