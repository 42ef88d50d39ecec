#pragma once

#include <string>
#include <string_view>

// Text is UTF-8 inside the program and UTF-16 at the Windows API: these convert at that boundary.
// Invalid sequences become U+FFFD.
std::wstring widenUtf8(std::string_view text);
std::string narrowToUtf8(std::wstring_view text);

// Reports "win32: <message>" as one line (stderr and the report log) and to the debug output. The
// backend's only way of telling about an operating-system failure.
void reportWin32(std::string_view message);

// Reports "win32: <what>: <the system's text for error code `error`>".
void reportWin32Failure(std::string_view what, unsigned long error);
