#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The program's one way of writing a diagnostic line: to stderr, whole and flushed (a report must
// reach a pipe before the program is killed, and not interleave with another thread's), and,
// once the program keeps a report log, at the end of that file with the local time in front.
// A program started from the Windows desktop has no stderr: the log is where its user looks.
// Safe from any thread.
void reportLine(std::string_view line);

// Keeps the report log in the file `path` from now on (the programs: veltrad.log in the settings
// folder). The file stays small: a line that would take it past `limitBytes` first moves it to
// `path` + ".old" (replacing the one before), and a fresh file goes on. An empty path stops it.
void keepReportLog(std::string path, std::uintmax_t limitBytes = 64 * 1024);
