#pragma once

// Opens /dev/null on whichever of descriptors 0, 1 and 2 is closed. A program started with one
// of them closed (2>&-) would otherwise get it for the next file or socket it opens, and its
// report lines would go there: into the display connection, say. Called first thing in main,
// before anything else opens a descriptor.
void openMissingStandardDescriptors();
