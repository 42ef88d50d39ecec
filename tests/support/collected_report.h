#pragma once

#include <string>
#include <string_view>

#include "common/report_line.h"

// What a part said through the ReportLines it was given, each line as the programs write it
// ("<source>: <text>\n"). The sink points into this object, so the object stays put.
struct CollectedReport {
  CollectedReport() = default;
  CollectedReport(const CollectedReport&) = delete;
  CollectedReport& operator=(const CollectedReport&) = delete;

  std::string lines;
  ReportLines sink = [this](std::string_view source, std::string_view text) {
    lines.append(source).append(": ").append(text).append("\n");
  };
};
