#pragma once

#include <vector>

#include "Bitmap.hpp"
#include "Blobs.hpp"

namespace spot::testing {

// The plain per-cell search over a whole map, compiled without the fuzzer's coverage
// instrumentation: it is the oracle, not the code under test, and by far the most work.
std::vector<std::vector<Cell>> plainRaster(const Blobs& map);

}  // namespace spot::testing
