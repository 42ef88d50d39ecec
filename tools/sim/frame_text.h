#pragma once

#include <cstdint>
#include <string>

#include "gait_model.h"

// Appends one device frame to `out`: "!", the eight readings with one
// decimal, the frame counter as an integer, CR LF.
void appendFrame(const Readings& readings, std::int64_t counter, std::string& out);
