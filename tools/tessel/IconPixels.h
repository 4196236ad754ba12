#pragma once
// An icon handle's picture as plain pixels with alpha, since an icon cannot become a bitmap.

#include <cstdint>
#include <vector>

#include "tessel/platform/Icon.h"

namespace tessel::tool {

struct IconPixels {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> bgra;  // top row first
};

// Alpha is the icon's own where it draws by alpha, else 0 where the AND mask keeps the
// destination and 255 elsewhere: what drawing the icon shows.
IconPixels PixelsOf(const platform::Icon& icon);

// 255 - alpha per pixel: 255 where the icon is transparent.
std::vector<uint8_t> TransparencyOf(const IconPixels& pixels);

}  // namespace tessel::tool
