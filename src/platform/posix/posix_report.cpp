#include "platform/posix/posix_report.h"

#include <cstdio>
#include <cstring>
#include <string>

// The line goes out whole and at once, whatever buffering stderr has: a report must reach a pipe
// before the program is killed, and not interleave with another thread's.
void reportPosix(std::string_view message) {
  std::string line = "posix: ";
  line += message;
  line += '\n';
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
}

void reportPosixFailure(std::string_view what, int error) {
  std::string message(what);
  message += ": ";
  message += std::strerror(error);
  reportPosix(message);
}
