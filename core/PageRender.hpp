#pragma once

#include "Bitmap.hpp"
#include "ByteSink.hpp"

namespace spot {

// The one-page PostScript document of a bitmap, ready to be written line by line while
// the rows are read: one filled square per cell ("f", or "sf" with a black outline when
// outline is set), a "down" after every row, and a black frame of width x height cells.
// Its fixed lines are made and its rows opened now, so the writing allocates nothing more.
PreparedText preparePage(bool outline, const Bitmap& bitmap);

// Writes the page.
void pageRender(bool outline, const Bitmap& bitmap, ByteSink& out);

}  // namespace spot
