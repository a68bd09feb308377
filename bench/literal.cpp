#include "literal.hpp"

#include "LiteralRaster.hpp"

namespace spot::bench {

// Compiled on its own, so that the baseline's code does not change with the driver's.
std::vector<Cell> literalRow(const Blobs& map, std::int64_t k) { return spot::testing::literalRow(map, k); }

}  // namespace spot::bench
