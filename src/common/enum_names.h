#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

// The value of an enum whose values 0, 1, ... are named `names` in that order: the one that
// `text` names exactly (case and all), nothing for any other text.
template <typename Enum, std::size_t Count>
std::optional<Enum> enumNamed(std::string_view text,
                              const std::array<std::string_view, Count>& names) {
  for (std::size_t value = 0; value < Count; ++value) {
    if (text == names[value]) {
      return static_cast<Enum>(value);
    }
  }
  return std::nullopt;
}
