#pragma once

#include <X11/X.h>

#include <cstdint>

// The X keysym of the key a Windows virtual-key code names on a US layout, or
// NoSymbol for a code the table does not know. Letters give their unshifted
// (lower-case) keysym: the code names the key, not the character.
KeySym keysymForVirtualKey(std::uint16_t virtualKey);
