#include "app/osc_option.h"

#include <string_view>

OscOption parseOscOption(std::span<const char* const> args) {
  constexpr std::string_view kFlag = "--osc";
  OscOption option;
  for (std::string_view arg : args) {
    if (arg == kFlag) {
      option = OscOption();
      option.on = true;
    } else if (arg.starts_with(kFlag) && arg[kFlag.size()] == '=') {
      const std::string_view destination = arg.substr(kFlag.size() + 1);
      const std::size_t colon = destination.rfind(':');
      option = OscOption();
      option.on = true;
      option.host = std::string(destination.substr(0, colon));
      if (colon != std::string_view::npos) {
        option.port = std::string(destination.substr(colon + 1));
      }
    }
  }
  return option;
}
