#pragma once

#include <string>
#include <string_view>

// Text is UTF-8 inside the program and UTF-16 at the Windows API: these convert at that boundary.
// Invalid sequences become U+FFFD.
std::wstring widenUtf8(std::string_view text);
std::string narrowToUtf8(std::wstring_view text);

// Writes "win32: <message>" as one line to stderr (whole and flushed) and to the debug output. The
// backend's only way of telling about an operating-system failure.
void reportWin32(std::string_view message);

// Writes "win32: <what>: <the system's text for error code `error`>" to stderr.
void reportWin32Failure(std::string_view what, unsigned long error);
