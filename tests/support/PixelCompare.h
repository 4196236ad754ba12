#pragma once
// Colours of decoded pictures in one shape, COLORREF values with the top row first, and their
// comparison pixel by pixel.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "support/StbImage.h"
#include "support/TestPicture.h"
#include "tessel/graphics/Bitmap.h"
#include "tessel/platform/Types.h"

namespace tessel::test {

using Colors = std::vector<platform::COLORREF>;

// Read through the bitmap's canvas.
Colors CanvasPixels(TBitmap& bitmap);
Colors ColorsOf(const StbPixels& pixels);
Colors ColorsOf(const Picture& picture);

// Equal sizes and colours, each channel compared in its top `bits` bits (files with fewer bits a
// channel may widen them either way); names the first pixels that differ.
::testing::AssertionResult SameColors(const Colors& actual, const Colors& expected, int32_t width,
                                      int bits = 8);
// Equal sizes and colours within `tolerance` a channel, for blends whose rounding may differ.
::testing::AssertionResult NearColors(const Colors& actual, const Colors& expected, int32_t width,
                                      int tolerance);

}  // namespace tessel::test
