#pragma once
// Icon images with an AND mask, and what drawing one onto a Surface has to give.

#include <cstdint>

#include "support/IcoWriter.h"
#include "support/PixelCompare.h"
#include "support/Surface.h"
#include "tessel/platform/Types.h"

namespace tessel::test {

// Random colours (alpha too at 32 bits) and a random AND mask; most masked pixels are black, a
// few keep a colour, which drawing XORs over the background.
IconImage MaskedIcon(uint16_t bitCount, int32_t width, int32_t height, uint32_t seed);

// The surface after drawing `image` stretched into `rect` (each rectangle pixel takes the nearest
// image pixel, so whole-number scales are exact): the background kept where the mask is set and
// the colour XORed over it, or, for 32 bits with any non-zero alpha, blended by alpha.
Colors DrawnIcon(const IconImage& image, const platform::RECT& rect, const Surface& surface);

}  // namespace tessel::test
