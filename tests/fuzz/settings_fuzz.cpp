// Fuzzes the settings reader and writer: whatever a file holds, the text the
// writer makes of it reads back to the same settings and writes the same text.
// The same holds for the same text read as a profile (with and without a rule
// of its own put in front, so the settings in it are used).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "locomotion/walk_state.h"
#include "profile_round_trip.h"
#include "settings/settings_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  WalkState first;
  loadSettingsFromText(first, std::string_view(reinterpret_cast<const char*>(data), size));
  const std::string written = settingsFileText(first);
  WalkState second;
  loadSettingsFromText(second, written);
  if (settingsFileText(second) != written) {
    std::abort();
  }
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (!profileRoundTripHolds(text) ||
      !profileRoundTripHolds("[match]\nexe=game.exe\n" + std::string(text))) {
    std::abort();
  }
  return 0;
}
