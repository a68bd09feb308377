#pragma once

#include <cstdint>
#include <vector>

#include "Bitmap.hpp"
#include "Blobs.hpp"

namespace spot::bench {

// Row k (0 = top) of the raster by the plain per-cell search: the rasteriser's baseline.
std::vector<Cell> literalRow(const Blobs& map, std::int64_t k);

}  // namespace spot::bench
