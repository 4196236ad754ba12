#pragma once
// What the library read from a GIF file: its frames with their places, delays, disposal methods
// and transparency, the loop count and the comments.

#include <ostream>

#include "tessel/gif/GIFPicture.h"

namespace tessel::tool {

void PrintGifDetails(std::ostream& out, TGIFPicture& picture);

}  // namespace tessel::tool
