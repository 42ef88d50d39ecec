#pragma once

#include <string_view>

// Writes "posix: <message>" as one line to stderr, whole and flushed. The
// backends' only way of telling about an operating-system failure.
void reportPosix(std::string_view message);

// Writes "posix: <what>: <the text of errno value `error`>" to stderr.
void reportPosixFailure(std::string_view what, int error);
