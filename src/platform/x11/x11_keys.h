#pragma once

#include <X11/X.h>

#include <cstdint>

// The Windows virtual-key code of an X keysym (letters, digits, arrows, Enter, Escape, space,
// Tab, Backspace, Shift/Ctrl/Alt, F-keys, keypad, editing keys, punctuation); 0 for a key the
// program has no code for. Letters count by their key, whatever the case.
std::uint32_t virtualKeyOf(KeySym keysym);
