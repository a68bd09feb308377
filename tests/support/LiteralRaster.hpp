#pragma once

// The plain per-cell search, cell for cell as the rasteriser's definition reads: the
// reference that the fast rasteriser is checked against, and the benchmark's baseline.

#include <cstdint>
#include <string>
#include <vector>

#include "Blobs.hpp"
#include "Common.hpp"
#include "SpotRaster.hpp"

namespace spot::testing {

inline Cell literalCell(const Blobs& map, double cx, double cy) {
    for (auto blob = map.blobs.rbegin(); blob != map.blobs.rend(); ++blob)
        if (covers(*blob, cx, cy)) return blob->colour;
    return 7;
}

// Row k of the result (0 = top), computed by the plain search.
inline std::vector<Cell> literalRow(const Blobs& map, std::int64_t k) {
    std::vector<Cell> row;
    if (map.width <= 0) return row;
    const double cy = i2f(static_cast<std::int32_t>(map.height - k)) - 0.5;
    row.reserve(static_cast<std::size_t>(map.width));
    for (std::int32_t c = 1; c <= map.width; ++c) row.push_back(literalCell(map, i2f(c) - 0.5, cy));
    return row;
}

inline std::vector<std::vector<Cell>> literalRaster(const Blobs& map) {
    std::vector<std::vector<Cell>> rows;
    for (std::int64_t k = 0; k < map.height; ++k) rows.push_back(literalRow(map, k));
    return rows;
}

// The rows of a raster as digit characters, one per cell.
inline std::vector<std::string> digitRows(const std::vector<std::vector<Cell>>& raster) {
    std::vector<std::string> rows;
    for (const auto& row : raster) {
        std::string digits;
        for (const Cell cell : row) digits += static_cast<char>('0' + cell);
        rows.push_back(std::move(digits));
    }
    return rows;
}

}  // namespace spot::testing
