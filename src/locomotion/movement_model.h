#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "common/enum_names.h"

// How the outputs decide walking: from the feet (steady, the default), or from the walking flag
// frame by frame, as the flag and zones of the walking state give it.
enum class MovementModel { kSteady, kFlag };

// Their names, by value, as the settings file's [movement] model spells them.
inline constexpr std::array<std::string_view, 2> kMovementModelNames = {"steady", "flag"};

inline std::string_view movementModelName(MovementModel model) {
  return kMovementModelNames[static_cast<std::size_t>(model)];
}

// The model `name` names into `model`; false, leaving `model` as it was, for another name.
inline bool parseMovementModel(std::string_view name, MovementModel& model) {
  const auto named = enumNamed<MovementModel>(name, kMovementModelNames);
  model = named.value_or(model);
  return named.has_value();
}
