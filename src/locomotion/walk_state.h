#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "locomotion/movement_model.h"
#include "platform/input_backend.h"

struct SensorLink;

// The walking state: the user's settings, the calibration maxima, the step
// total and every value derived from the sensor samples. Main thread only.
//
// Sensor positions index `load` and `loadMax`: 0-3 are the left group, 4-7
// the right group; even positions the front group, odd ones the back group.
// Loads are in device units; "normalized" loads (load / loadMax * 5) exist
// only inside updateLocomotion.
struct WalkState {
  static constexpr int kSensorCount = 8;
  static constexpr int kDeltaWindow = 31;
  static constexpr int kFrontBackWindow = 9;
  static constexpr int kLateralWindow = 17;

  // Settings (stored in the settings file).
  std::int32_t comID = 0;
  std::int32_t autoCalibration = 0;   // 1: zero capture when idle and growth of the maxima
  float walkFThreshold = 0.0f;        // motionLevel above this counts as walking; 0 to 1
  float thresholdFL = 0.0f;           // degrees: straight ahead / forward-left boundary
  float thresholdFR = 0.0f;           // degrees: straight ahead / forward-right boundary
  float thresholdL = 0.0f;            // degrees: below this the heading is backward (left)
  float thresholdR = 0.0f;            // degrees: above this the heading is backward (right)
  float walkSpeedFB = 0.0f;           // 0 to 1, passed on in the telemetry record
  float walkSpeedLR = 0.0f;           // 0 to 1, passed on in the telemetry record
  float rotationSpeed = 0.0f;         // 0 to 1, scales the emulated mouse turn
  std::int32_t appMode = 0;           // kAppModeVr or kAppModeDesktop
  std::int32_t moveMode = 0;          // kMoveModeSideStep or kMoveModeTurn
  std::int32_t moveFrontKeyCode = 0;  // Windows virtual-key codes
  std::int32_t moveBackKeyCode = 0;
  std::int32_t moveLeftKeyCode = 0;
  std::int32_t moveRightKeyCode = 0;
  std::array<float, kSensorCount> loadMax{};  // calibrated maximum per position

  // Derived from the samples.
  std::array<float, kSensorCount> load{};  // zero-corrected, clipped at 0
  std::int32_t walking = 0;
  std::int32_t numStep = 0;  // stored in the settings file too
  bool leftArmed = false;
  bool rightArmed = false;
  float leftAverage = 0.0f;  // mean normalized load of positions 0-3
  float prevLeftAverage = 0.0f;
  float leftChange = 0.0f;
  float rightAverage = 0.0f;  // mean normalized load of positions 4-7
  float prevRightAverage = 0.0f;
  float rightChange = 0.0f;
  float motionLevel = 0.0f;
  // Sliding windows: entry 0 is the latest call's value, then earlier
  // device frames, newest first.
  std::array<float, kDeltaWindow> leftDeltaHistory{};
  float leftDeltaMean = 0.0f;
  std::array<float, kDeltaWindow> rightDeltaHistory{};
  float rightDeltaMean = 0.0f;
  std::array<float, kFrontBackWindow> frontBackHistory{};
  float frontBackMean = 0.0f;
  std::array<float, kLateralWindow> lateralHistory{};
  float lateralMean = 0.0f;
  float headingX = 0.0f;      // lateral component, equals lateralMean
  float headingY = 0.0f;      // forward component, equals frontBackMean
  float headingAngle = 0.0f;  // degrees: 0 ahead, negative left, +-180 back
  float lastFrameCounter = 0.0f;

  // Settings of the OSC output for VR apps (stored in the settings file's
  // optional "osc" section, which also holds their defaults). Host and port
  // are kept as written and checked, with the command line's, when the output
  // starts.
  bool oscEnabled = false;
  std::string oscHost;
  std::string oscPort;

  // Settings of the virtual gamepad and of the way the emulated keys go (the optional
  // "gamepad" and "input" sections).
  bool gamepadEnabled = false;
  InputBackend inputBackend = InputBackend::kAuto;

  // How the outputs decide walking (the optional "movement" section).
  MovementModel movementModel = MovementModel::kSteady;

  // Derives the walking state from the link's current sample. Runs on every
  // processing pass; the per-frame work (walking decision, step counting,
  // window shifts) runs only when the device frame counter moved by exactly 1.
  // True when it did: this call decided on a new frame.
  bool updateLocomotion(SensorLink& link);

  // Back to the derived values of start-up (every one 0), for a new
  // connection: its first frames must not be judged together with the
  // windows and detectors of the last one. The settings, the maxima and the
  // step total stay.
  void forgetSamples();
};

// The process-wide instance, created with every field zero (the OSC host and
// port empty) on first use and never freed.
WalkState& getWalkState();

// The values of appMode: VR sends the telemetry record only; desktop also
// emulates keys and mouse turns.
inline constexpr std::int32_t kAppModeVr = 0;
inline constexpr std::int32_t kAppModeDesktop = 1;
// The values of moveMode: walking backward walks backward and the side zones
// step sideways, or walking backward turns and the side zones walk forward
// and sideways.
inline constexpr std::int32_t kMoveModeSideStep = 0;
inline constexpr std::int32_t kMoveModeTurn = 1;

// Device field that feeds each sensor position.
inline constexpr std::array<int, WalkState::kSensorCount> kDeviceFieldOfPosition = {7, 6, 4, 5,
                                                                                    3, 2, 0, 1};
