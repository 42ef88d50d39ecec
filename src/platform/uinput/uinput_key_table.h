#pragma once

#include <cstdint>
#include <vector>

// The evdev key code (linux/input-event-codes.h) of the key a Windows virtual-key code names on a
// US layout, or 0 for a code the table does not know. Evdev codes name keys by their place, as
// virtual-key codes do.
std::uint16_t evdevKeyForVirtualKey(std::uint16_t virtualKey);

// Every evdev key code the table gives, each once: the keys a virtual keyboard declares.
std::vector<std::uint16_t> evdevKeysOfTable();
