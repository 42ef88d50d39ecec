#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// Paths inside the program are UTF-8 text on every system. A path built from a plain string
// would be read in the system's narrow encoding instead (the ANSI code page on Windows).
inline std::filesystem::path pathFromUtf8(std::string_view path) {
  return std::filesystem::path(std::u8string(path.begin(), path.end()));
}

// The UTF-8 text of a path, the inverse of pathFromUtf8.
inline std::string utf8FromPath(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}
