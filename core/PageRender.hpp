#pragma once

#include "Bitmap.hpp"
#include "ByteSink.hpp"

namespace spot {

// Writes the one-page PostScript document of a bitmap, line by line, while it reads the
// rows: one filled square per cell ("f", or "sf" with a black outline when outline is
// set), a "down" after every row, and a black frame of width x height cells.
void pageRender(bool outline, const Bitmap& bitmap, ByteSink& out);

}  // namespace spot
