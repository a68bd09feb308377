#pragma once

#include <cstdint>
#include <vector>

namespace spot {

// One filled disc: centre x (from the left edge) and y (from the bottom edge), radius,
// all in cell units, and the colour index it paints.
struct Blob {
    double x;
    double y;
    double radius;
    std::int32_t colour;
};

// A blobs map: the raster's size and its discs in file order.
struct Blobs {
    std::int32_t width;
    std::int32_t height;
    std::vector<Blob> blobs;
};

}  // namespace spot
