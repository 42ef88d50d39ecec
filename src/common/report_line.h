#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// The programs' one way of writing a diagnostic line, "<source>: <text>", where the source names
// the part that speaks ("veltrad", "settings", "x11", "win32", ...). The line goes to stderr in
// one write and flushed, so it arrives whole: it reaches a pipe before the program is killed and
// never interleaves with another thread's. Once the program keeps a report log, the line also
// goes at the end of that file with the local time in front; a program started from the Windows
// desktop has no stderr, and the log is where its user looks. Safe from any thread.
void reportLine(std::string_view source, std::string_view text);

// Where a part that is tested on its own sends its diagnostic lines: reportLine in the programs,
// a collector in the tests.
using ReportLines = std::function<void(std::string_view source, std::string_view text)>;

// Keeps the report log in the file `path` from now on (the programs: veltrad.log in the settings
// folder). The file stays small: a line that would take it past `limitBytes` first moves it to
// `path` + ".old" (replacing the one before), and a fresh file goes on. An empty path stops it.
void keepReportLog(std::string path, std::uintmax_t limitBytes = 64 * 1024);
