#include "platform/posix/posix_report.h"

#include <cstdio>
#include <cstring>
#include <string>

void reportPosix(std::string_view message) {
  std::fprintf(stderr, "posix: %.*s\n", static_cast<int>(message.size()), message.data());
}

void reportPosixFailure(std::string_view what, int error) {
  std::string message(what);
  message += ": ";
  message += std::strerror(error);
  reportPosix(message);
}
