#pragma once
// The header fields of a JPEG picture and the depth it decodes to, for tessel info.

#include <ostream>

#include "tessel/graphics/JPEGImage.h"

namespace tessel::tool {

void PrintJpegDetails(std::ostream& out, const TJPEGImage& picture);

}  // namespace tessel::tool
