#pragma once

// Opens /dev/null on whichever of descriptors 0, 1 and 2 is closed. A program started with one
// of them closed (2>&-) would otherwise get it for the next file or socket it opens, and its
// report lines would go there: into the display connection, say. Called first thing in main,
// before anything else opens a descriptor.
void openMissingStandardDescriptors();

// Makes a write to a pipe whose reader went away fail (EPIPE) instead of ending the process: a
// report line on `2>&1 | logger` with the logger gone, or a word to a guardian that was killed,
// must not end the program with keys held and the settings unsaved. Called first thing in main.
void ignoreBrokenPipeSignal();
