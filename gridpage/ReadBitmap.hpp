#pragma once

#include <string>

#include "Bitmap.hpp"

namespace spot {

// Reads and checks a whole bitmap file: the width line, the height line, then exactly
// height rows of exactly width digits 0 to 7. The first fault raises the RunError.
Bitmap readBitmap(const std::string& fileName);

}  // namespace spot
