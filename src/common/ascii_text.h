#pragma once

#include <string_view>

// Whether two texts are equal with ASCII letters compared without case; every other byte (UTF-8
// included) must match exactly. Never depends on the user's locale.
bool equalIgnoringAsciiCase(std::string_view a, std::string_view b);
