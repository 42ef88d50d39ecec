#pragma once

// Lets the kernel end the calling thread's timed waits at most a microsecond late, so that a
// loop of 1 ms waits keeps its period (the default slack of 50 us stretches every wait by that
// much). Threads started afterwards inherit it. A failure is reported; waits then stay as
// they were.
void tightenTimerSlack();
