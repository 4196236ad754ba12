#pragma once
// Stretches a source through a monochrome mask: where the mask bit is 1 the destination stays,
// where it is 0 the source is taken.

#include <cstdint>

#include "tessel/platform/Bitmap.h"
#include "tessel/platform/DC.h"

namespace tessel {

// Raises EOutOfResources when a scratch context or bitmap cannot be made; otherwise true.
bool MaskedStretchBlit(platform::HDC destination, int32_t x, int32_t y, int32_t width,
                       int32_t height, platform::HDC source, int32_t sourceX, int32_t sourceY,
                       int32_t sourceWidth, int32_t sourceHeight, platform::HBITMAP mask,
                       int32_t maskX, int32_t maskY);

}  // namespace tessel
