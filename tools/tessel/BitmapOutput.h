#pragma once
// Bitmaps the tool makes from plain pixels.

#include <cstdint>
#include <span>

#include "tessel/graphics/Bitmap.h"

namespace tessel::tool {

// A 32-bit bitmap from blue, green, red, alpha bytes, top row first.
void AssignBgra(TBitmap& bitmap, int32_t width, int32_t height, std::span<const uint8_t> bgra);
// An 8-bit bitmap with a grey colour table (index = grey level), top row first.
void AssignGrey(TBitmap& bitmap, int32_t width, int32_t height, std::span<const uint8_t> grey);

}  // namespace tessel::tool
