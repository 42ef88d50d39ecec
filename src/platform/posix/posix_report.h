#pragma once

#include <string_view>

// Reports "posix: <message>" as one line (stderr and the report log). The
// backends' only way of telling about an operating-system failure.
void reportPosix(std::string_view message);

// Reports "posix: <what>: <the text of errno value `error`>".
void reportPosixFailure(std::string_view what, int error);
