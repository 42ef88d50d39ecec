#pragma once

#include "app/output_options.h"

struct Platform;

// Runs the program on `platform`: start-up, the main loop until the quit message, shutdown.
// Returns the quit message's exit code (0 after the tray menu's exit), or 0 at once when another
// copy already runs. The serial port of `platform` must live until the process ends: the reader
// thread of a device still connected keeps using it. `options` is what the command line asked of
// the outputs. `startInTray`: the main window stays hidden until the tray brings it.
int runApplication(Platform& platform, const OutputOptions& options = {}, bool startInTray = false);
