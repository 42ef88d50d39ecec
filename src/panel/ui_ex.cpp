#include "panel/ui_ex.h"

#include "sensor/sensor_link.h"
#include "settings/settings_file.h"

UIEx::UIEx(Platform& platform, SensorLink& link, WalkState& state)
    : settingsDialog(platform.fileDialogs), platform_(platform), link_(link), state_(state) {
  link_.reset();
}

UIEx::~UIEx() {
  saveSettingsFile();
}

void UIEx::saveSettingsFile() {
  if (saveAtExit_) {
    saveSettings(state_, kSettingsPath);
  }
}

void UIEx::loadStartupSettings() {
  loadSettings(state_, kSettingsPath);
  saveAtExit_ = true;
}
