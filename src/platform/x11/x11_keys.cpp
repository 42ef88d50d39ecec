#include "platform/x11/x11_keys.h"

#include <X11/keysym.h>

#include <array>
#include <utility>

#include "platform/virtual_keys.h"

namespace {

// Keys the table of pressed keys does not give by their keysym: the right-hand modifiers report
// the generic code, as Windows' key messages do; keypad keys with Num Lock off stand for the keys
// they are marked with.
constexpr std::array<std::pair<KeySym, std::uint16_t>, 14> kReportedKeys{{
    {XK_Shift_R, virtual_key::kShift},
    {XK_Control_R, virtual_key::kControl},
    {XK_Alt_R, virtual_key::kAlt},
    {XK_Pause, virtual_key::kPause},
    {XK_Caps_Lock, virtual_key::kCapsLock},
    {XK_KP_Enter, virtual_key::kEnter},
    {XK_KP_Left, virtual_key::kLeft},
    {XK_KP_Up, virtual_key::kUp},
    {XK_KP_Right, virtual_key::kRight},
    {XK_KP_Down, virtual_key::kDown},
    {XK_KP_Home, virtual_key::kHome},
    {XK_KP_End, virtual_key::kEnd},
    {XK_KP_Prior, virtual_key::kPageUp},
    {XK_KP_Next, virtual_key::kPageDown},
}};

}  // namespace

std::uint32_t virtualKeyOf(KeySym keysym) {
  if (keysym >= XK_A && keysym <= XK_Z) {
    return virtual_key::kA + (keysym - XK_A);
  }
  // F13 to F24 follow F12 in both numberings.
  if (keysym >= XK_F1 && keysym <= XK_F24) {
    return virtual_key::kF1 + (keysym - XK_F1);
  }
  for (const auto& [symbol, virtualKey] : kReportedKeys) {
    if (symbol == keysym) {
      return virtualKey;
    }
  }
  for (const VirtualKeyRow& row : kVirtualKeyTable) {
    if (row.keysym == keysym) {
      return row.virtualKey;
    }
  }
  return 0;
}
