/*
 * Creates a uniquely named folder under the system temporary directory, with two random numbers in
 * its name, and makes it the working folder; destruction switches back, then removes it.
 */
#include "panel_fixture.h"

#include <random>
#include <string>

InTemporaryFolder::InTemporaryFolder() : previous_(std::filesystem::current_path()) {
  std::random_device random;
  path_ = std::filesystem::temp_directory_path() /
          ("veltrad-panel-" + std::to_string(random()) + std::to_string(random()));
  std::filesystem::create_directory(path_);
  std::filesystem::current_path(path_);
}

InTemporaryFolder::~InTemporaryFolder() {
  std::filesystem::current_path(previous_);
  std::filesystem::remove_all(path_);
}
