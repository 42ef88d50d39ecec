#pragma once

#include <string>

// A private X server for this test process, started on first use and stopped
// when the process ends. The server picks a free display number itself and
// announces it only once it accepts connections. DISPLAY is set to it, so
// libraries that open the display on their own find it too.
//
// Returns the display name (":N"), or an empty string when no server could
// be started.
const std::string& privateXServer();
