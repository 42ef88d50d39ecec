#include "common/report_line.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <system_error>

namespace {

struct ReportLog {
  std::mutex mutex;
  std::string path;
  std::uintmax_t limitBytes = 0;
};

ReportLog& reportLog() {
  static ReportLog log;
  return log;
}

// "2026-12-14 17:40:50 ", local time. Under the log's lock: localtime's result is shared.
std::string localTimestamp() {
  const std::time_t now = std::time(nullptr);
  char text[32] = "";
  if (const std::tm* local = std::localtime(&now)) {
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S ", local);
  }
  return text;
}

void moveAsideWhenFull(const ReportLog& log, std::size_t adding) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(log.path, error);
  if (error || size + adding <= log.limitBytes) {
    return;
  }
  const std::string old = log.path + ".old";
  std::filesystem::remove(old, error);
  std::filesystem::rename(log.path, old, error);
}

}  // namespace

void reportLine(std::string_view source, std::string_view text) {
  std::string whole(source);
  whole += ": ";
  whole += text;
  whole += '\n';
  std::fputs(whole.c_str(), stderr);
  std::fflush(stderr);

  ReportLog& log = reportLog();
  std::lock_guard lock(log.mutex);
  if (log.path.empty()) {
    return;
  }
  whole.insert(0, localTimestamp());
  moveAsideWhenFull(log, whole.size());
  std::ofstream file(log.path, std::ios::binary | std::ios::app);
  file << whole;
}

void keepReportLog(std::string path, std::uintmax_t limitBytes) {
  ReportLog& log = reportLog();
  std::lock_guard lock(log.mutex);
  log.path = std::move(path);
  log.limitBytes = limitBytes;
}
