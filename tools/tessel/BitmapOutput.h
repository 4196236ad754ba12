#pragma once
// Writing the tool's results as bitmap files.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "tessel/graphics/Bitmap.h"

namespace tessel::tool {

// UsageError for an output name the tool cannot write yet (.png).
void CheckOutputName(std::string_view option, std::string_view fileName);

// Writes the bitmap as a BMP file in its own pixel format. The file is written whole or not at
// all, so a failed save leaves no half-written file behind.
void SaveBitmapFile(TBitmap& bitmap, const std::string& fileName);

// A 32-bit bitmap from blue, green, red, alpha bytes, top row first.
void AssignBgra(TBitmap& bitmap, int32_t width, int32_t height, std::span<const uint8_t> bgra);
// An 8-bit bitmap with a grey colour table (index = grey level), top row first.
void AssignGrey(TBitmap& bitmap, int32_t width, int32_t height, std::span<const uint8_t> grey);

}  // namespace tessel::tool
