#pragma once
// What the library read from a PNG file and keeps to write it back: the colour type and depth,
// interlacing, transparency, background, gamma, significant bits, chromaticity, physical size,
// time stamp, comments and GIF extension values.

#include <ostream>

#include "tessel/png/KAUPNG.h"

namespace tessel::tool {

void PrintPngDetails(std::ostream& out, TKAUPNG& png);

}  // namespace tessel::tool
