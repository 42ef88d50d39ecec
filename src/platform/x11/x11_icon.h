#pragma once

#include <cstdint>
#include <vector>

// The program's icon, drawn in code so that no image file has to travel with the program: two
// footprints on the panel's dark colour. `size` x `size` pixels, rows top to bottom, each pixel
// 0xAARRGGBB (the order _NET_WM_ICON uses).
std::vector<std::uint32_t> drawAppIcon(int size);
