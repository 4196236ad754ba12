/*
 * Turns plain pixel buffers into library bitmaps. Each entry point creates a TPictureBuilder of
 * the needed pixel format and sets a colour table when one is needed. It then copies the packed
 * rows in and assigns the builder to the bitmap.
 */
#include "BitmapOutput.h"

#include <algorithm>
#include <array>

#include "tessel/graphics/PictureBuilder.h"

namespace tessel::tool {

namespace {

// A bitmap of the format from rows packed one after another, top row first.
void AssignRows(TBitmap& bitmap, TPictureBuilder& picture, std::span<const uint8_t> rows) {
  // Row y of the input starts at y * PixelBytes(), and the input must hold Height() such rows.
  const size_t rowBytes = picture.PixelBytes();
  for (int32_t y = 0; y < picture.Height(); ++y)
    std::ranges::copy(rows.subspan(rowBytes * static_cast<size_t>(y), rowBytes),
                      picture.Row(y).begin());
  picture.AssignTo(bitmap);
}

}  // namespace

void AssignBgra(TBitmap& bitmap, int32_t width, int32_t height, std::span<const uint8_t> bgra) {
  TPictureBuilder picture(TPixelFormat::pf32bit, width, height);
  AssignRows(bitmap, picture, bgra);
}

void AssignGrey(TBitmap& bitmap, int32_t width, int32_t height, std::span<const uint8_t> grey) {
  // Entry i is blue, green and red all equal to i, so index 200 shows as grey level 200.
  std::array<platform::RGBQUAD, 256> levels;
  for (size_t i = 0; i < levels.size(); ++i) {
    const auto level = static_cast<uint8_t>(i);
    levels[i] = {level, level, level, 0};
  }
  TPictureBuilder picture(TPixelFormat::pf8bit, width, height);
  picture.SetPalette(levels);
  AssignRows(bitmap, picture, grey);
}

}  // namespace tessel::tool
