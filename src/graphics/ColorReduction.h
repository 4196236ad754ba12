#pragma once
// Bringing a picture of any number of colours to one index a pixel over at most 256 colours, as a
// GIF frame holds it. A picture of few enough colours keeps exactly its own; one of more gets the
// colours the quantiser chooses, each pixel mapped to the nearest or, dithered, with serpentine
// Floyd-Steinberg error diffusion. Transparent pixels share one index of their own.

#include <cstdint>
#include <span>
#include <vector>

#include "tessel/platform/Bitmap.h"
#include "tessel/platform/Types.h"

namespace tessel {

struct TIndexedImage {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> indices;  // rows top first, no padding
  std::vector<platform::RGBQUAD> colors;
  int32_t transparentIndex = -1;  // -1: no pixel is transparent
};

// `pixels` is a 32-bit surface (blue, green, red, unused). `transparent` is empty or holds one
// byte a pixel, rows top first, non-zero for a transparent pixel; such pixels get an index whose
// colour is `transparentColor`.
TIndexedImage ReduceColors(const platform::Bitmap& pixels, std::span<const uint8_t> transparent,
                           platform::RGBQUAD transparentColor, bool dither);

}  // namespace tessel
