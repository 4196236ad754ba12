/*
 * Turns an icon's colour and mask bitmaps into top-down BGRA pixels whose alpha matches what
 * drawing the icon shows; TransparencyOf then turns those into one transparency byte per pixel.
 */
#include "IconPixels.h"

#include <algorithm>

namespace tessel::tool {

IconPixels PixelsOf(const platform::Icon& icon) {
  IconPixels pixels;
  // An icon without a colour bitmap yields 0x0 with no pixels.
  if (!icon.color) return pixels;
  const platform::Bitmap& color = *icon.color;
  // Clipped to the smaller of the icon's size and the colour bitmap's size, so every read stays
  // inside the colour bitmap.
  pixels.width = std::min(icon.width, color.width);
  pixels.height = std::min(icon.height, color.height);
  pixels.bgra.resize(static_cast<size_t>(pixels.width) * pixels.height * 4);
  // The alpha byte is read only from 32-bit colour bitmaps; any other depth falls back to the
  // mask.
  const bool byAlpha = icon.hasAlpha && color.bitsPerPixel == 32;
  uint8_t* out = pixels.bgra.data();
  for (int32_t y = 0; y < pixels.height; ++y) {
    for (int32_t x = 0; x < pixels.width; ++x, out += 4) {
      const platform::COLORREF rgb = platform::PixelColor(color, x, y);
      out[0] = platform::GetBValue(rgb);
      out[1] = platform::GetGValue(rgb);
      out[2] = platform::GetRValue(rgb);
      if (byAlpha) {
        // In a 32-bit row the fourth byte of each 4-byte pixel is its alpha.
        out[3] = color.Row(y)[x * 4 + 3];
      } else {
        // Mask pixels off the mask (or no mask at all) draw the colour.
        const bool keepsDestination =
            icon.mask && platform::PixelColor(*icon.mask, x, y) == platform::RGB(255, 255, 255);
        out[3] = keepsDestination ? 0 : 255;
      }
    }
  }
  return pixels;
}

std::vector<uint8_t> TransparencyOf(const IconPixels& pixels) {
  std::vector<uint8_t> transparency(pixels.bgra.size() / 4);
  for (size_t i = 0; i < transparency.size(); ++i)
    transparency[i] = static_cast<uint8_t>(255 - pixels.bgra[i * 4 + 3]);
  return transparency;
}

}  // namespace tessel::tool
