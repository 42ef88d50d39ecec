#include "panel/ui_ex.h"

UIEx::UIEx(Platform& platform, SensorLink& link, WalkState& state)
    : settingsDialog(platform.fileDialogs), platform_(platform), link_(link), state_(state) {}
