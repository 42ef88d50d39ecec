#pragma once

#include <string_view>

#include "platform/canvas.h"
#include "platform/geometry.h"

// Writes which settings are in force at the top right of the graph's client area (`client`
// pixels): "プロファイル: NAME", or "標準" for the main settings (`name` empty), over whatever
// the status row left there.
void paintProfileLabel(Canvas& canvas, Size client, std::string_view name);
