#pragma once

#include <optional>
#include <string_view>
#include <vector>

// The bytes of one OSC 1.0 message with one 32-bit float argument, as a UDP datagram carries it
// whole (OSC over UDP has no length prefix):
//   1. the address, e.g. "/input/Vertical", as an OSC-string: its bytes, then one to four NULs so
//      that the length is a multiple of 4 (an address whose length is already a multiple of 4
//      still gets four);
//   2. the type tag string ",f", also an OSC-string: ",f" and two NULs;
//   3. the value in IEEE 754 single precision, big-endian (most significant byte first).
// `address` starts with '/' and holds no NUL. Nothing for a NaN or an infinity: a VR app would
// take it as a speed, so a value that is not a finite number is never written.
std::optional<std::vector<char>> oscFloatMessage(std::string_view address, float value);
