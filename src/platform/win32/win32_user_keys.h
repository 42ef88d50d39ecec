#pragma once

#include <cstdint>

// The keys the user holds down on a keyboard right now, as a low-level keyboard hook sees them:
// events Windows marks as injected, by this program or another, leave them alone. The key state
// functions cannot tell the two apart. The hook runs on the thread that makes this object, while
// that thread waits for or looks at its messages: make it on the thread of the main loop. One at
// a time, since a hook procedure has no context of its own.
//
// A key already down when the hook is installed counts from its next press.
class UserKeysWin32 {
 public:
  // Reports once ("win32: ...") when Windows refuses the hook.
  UserKeysWin32();
  UserKeysWin32(const UserKeysWin32&) = delete;
  UserKeysWin32& operator=(const UserKeysWin32&) = delete;
  ~UserKeysWin32();

  // Whether the hook is in place, so that holds() knows.
  bool watching() const { return hook_ != nullptr; }
  // The generic Shift, Ctrl and Alt codes count either hand's key.
  bool holds(std::uint16_t virtualKey) const;

 private:
  void* hook_ = nullptr;
};
