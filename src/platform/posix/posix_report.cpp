#include "platform/posix/posix_report.h"

#include <cstring>
#include <string>

#include "common/report_line.h"

void reportPosix(std::string_view message) {
  reportLine("posix", message);
}

void reportPosixFailure(std::string_view what, int error) {
  std::string message(what);
  message += ": ";
  message += std::strerror(error);
  reportPosix(message);
}
