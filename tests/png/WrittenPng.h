#pragma once
// Pictures for the PNG writer's tests: bitmaps of any pixel format filled from a function, and
// what a save writes, from memory.

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "tessel/graphics/Bitmap.h"
#include "tessel/platform/Types.h"
#include "tessel/png/KAUPNG.h"

namespace tessel::test {

// A bitmap of the format whose row y (all its bytes, padding included) is written by `fill`; an
// indexed one gets `colors` as its palette (none when empty).
void MakeBitmap(TBitmap& bitmap, TPixelFormat format, int32_t width, int32_t height,
                std::span<const platform::RGBQUAD> colors,
                const std::function<void(int32_t y, std::span<uint8_t> row)>& fill);
// The colours the bitmap shows, top row first.
std::vector<platform::COLORREF> BitmapColors(TBitmap& bitmap);

std::vector<uint8_t> SaveToMemory(TKAUPNG& png);

}  // namespace tessel::test
