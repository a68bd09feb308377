#pragma once

#include "Bitmap.hpp"
#include "Blobs.hpp"

namespace spot {

// The raster of a blobs map: each cell takes the colour of the last disc in file order
// that covers its centre, or 7 where none does. Rows are computed as they are read.
Bitmap spotRaster(Blobs blobs);

// Whether a disc covers the point (cx, cy): each step one IEEE double operation, no
// square root, a centre at exactly the radius's distance included.
inline bool covers(const Blob& blob, double cx, double cy) {
    const double dx = cx - blob.x;
    const double sx = dx * dx;
    const double dy = cy - blob.y;
    const double sy = dy * dy;
    const double d = sx + sy;
    const double rr = blob.radius * blob.radius;
    return d <= rr;
}

}  // namespace spot
