#pragma once

#include <filesystem>
#include <fstream>
#include <ios>
#include <iterator>
#include <string>

// Everything in the file at `path`, byte for byte; empty when it cannot be read.
inline std::string fileText(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}
