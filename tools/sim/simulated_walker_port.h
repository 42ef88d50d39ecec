#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "gait_model.h"
#include "platform/serial_port.h"
#include "scenario.h"

// The demo's platform inside the program: on one port number a simulated walker plays the demo
// scenario in real time, as veltrad-sim does on a pseudo-terminal (the same walker, rate and
// frames); every other port number is the system's own port, so a device plugged in while the
// demo runs can still be chosen with the panel's arrows.
//
// The scenario's clock starts when the port is first opened, so the program zeroes the cells on
// the empty platform the scenario begins with; it keeps running while the port is closed.
class SimulatedWalkerPort final : public SerialPort {
 public:
  SimulatedWalkerPort(SerialPort& systemPort, int walkerPortNumber);

  bool open(int portNumber) override;
  std::string openFailure() const override;
  void configureLine() override;
  // The walker's port: waits for the next frame's moment, then hands out every frame due by
  // then (all frames of a reader that fell behind), as far as `capacity` allows.
  std::size_t read(unsigned char* buffer, std::size_t capacity) override;
  void close() override;

 private:
  using Clock = std::chrono::steady_clock;

  // Moves the walker on to the present, appending the frames of the moments passed to pending_.
  void playFramesDue();

  SerialPort& systemPort_;
  const int walkerPortNumber_;
  bool walkerOpen_ = false;
  bool started_ = false;
  Clock::time_point start_;
  Clock::duration framePeriod_;
  double framePeriodSeconds_;
  std::int64_t counterModulus_;
  Scenario scenario_ = demoScenario();
  GaitModel model_;
  std::int64_t nextFrame_ = 0;
  std::string pending_;  // frames due that the reader has not taken yet
};
