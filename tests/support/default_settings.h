#pragma once

#include "locomotion/walk_state.h"
#include "settings/settings_file.h"

// The settings of a first start: what a missing or empty settings file gives.
inline WalkState defaultSettings() {
  WalkState state;
  loadSettingsFromText(state, "");
  return state;
}
