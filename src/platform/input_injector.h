#pragma once

#include <cstdint>
#include <optional>

// Synthetic keyboard and mouse input, sent to whatever program has the focus.
// Flag values are those of the Windows input records, on every backend.
struct KeyInput {
  std::uint16_t virtualKey = 0;  // Windows virtual-key code
  std::uint16_t scanCode = 0;
  std::uint32_t flags = 0;
};

struct MouseInput {
  std::int32_t dx = 0;  // relative motion in pixels, positive to the right
  std::int32_t dy = 0;
  std::uint32_t flags = 0;
};

// How a held key repeats on the user's keyboard: the first repeat `delayMs` after the key went
// down, then one every `intervalMs` (milliseconds).
struct KeyRepeat {
  std::int64_t delayMs = 0;
  std::int64_t intervalMs = 0;
};

inline constexpr std::uint32_t kKeyEventKeyUp = 0x0002;
inline constexpr std::uint32_t kKeyEventScanCode = 0x0008;
inline constexpr std::uint32_t kMouseEventMove = 0x0001;
inline constexpr std::uint32_t kMouseEventLeftDown = 0x0002;
inline constexpr std::uint32_t kMouseEventLeftUp = 0x0004;

class InputInjector {
 public:
  virtual ~InputInjector() = default;

  // Hardware scan code of a virtual key on the current keyboard layout; 0 if none.
  virtual std::uint16_t scanCodeOf(std::uint16_t virtualKey) = 0;
  // The repeats the caller must send for a key it holds down, as the user's keyboard settings
  // say now; nothing when the system repeats held synthetic keys by itself.
  virtual std::optional<KeyRepeat> keyRepeat() = 0;
  // Each event goes out on its own, in call order, at the latest on the next flush.
  virtual void sendKey(const KeyInput& input) = 0;
  virtual void sendMouse(const MouseInput& input) = 0;
  // Whether the user holds the key of a virtual-key code down on a keyboard of their own right
  // now. Keys injected, by this program or another, do not count. False where the system cannot
  // tell the user's keys from injected ones.
  virtual bool userHoldsKey(std::uint16_t /*virtualKey*/) { return false; }
  // Hands the events sent so far to the system now. A backend that buffers them also sends them
  // with the window system's next look for messages, which ends every pass of the loop; one that
  // hands over each event as it is sent has nothing to do.
  virtual void flush() {}
};
