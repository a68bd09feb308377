/*
 * Hands the map to literalRaster and returns its rows unchanged.
 */
#include "PlainRaster.hpp"

#include "LiteralRaster.hpp"

namespace spot::testing {

std::vector<std::vector<Cell>> plainRaster(const Blobs& map) { return literalRaster(map); }

}  // namespace spot::testing
