/*
 * Makes icon images with random colours and a random AND mask, and computes what a surface must
 * show after one is drawn. A 32-bit image with any non-zero alpha is alpha-blended over the
 * background. Otherwise the mask keeps the background and the colour is XORed onto it.
 */
#include "support/IconImages.h"

#include <random>

namespace tessel::test {

using platform::COLORREF;

IconImage MaskedIcon(uint16_t bitCount, int32_t width, int32_t height, uint32_t seed) {
  IconImage image;
  image.bitCount = bitCount;
  if (bitCount <= 8) {
    image.indexed = RandomIndexed(width, height, 1u << bitCount, seed);
    // Index 0 is opaque black, so masked pixels set to 0 leave the background unchanged (0 XOR
    // background).
    image.indexed.palette[0] = {0, 0, 0, 255};
  } else {
    image.colors = RandomPicture(width, height, seed, bitCount == 32);
  }
  std::mt19937 random(seed);
  image.transparent.resize(static_cast<size_t>(width) * height);
  for (size_t i = 0; i < image.transparent.size(); ++i) {
    // About a third of the pixels are masked. The second draw runs only for masked pixels, and
    // about three in four of those are cleared to black (index 0, or all zero).
    image.transparent[i] = random() % 3 == 0;
    if (!image.transparent[i] || random() % 4 == 0) continue;
    if (bitCount <= 8) {
      image.indexed.indices[i] = 0;
    } else {
      image.colors.pixels[i] = {0, 0, 0, 0};
    }
  }
  return image;
}

namespace {

COLORREF Blend(COLORREF over, COLORREF under, uint8_t alpha) {
  COLORREF result = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    uint32_t a = (over >> shift) & 0xFF;
    uint32_t b = (under >> shift) & 0xFF;
    // Works per channel with rounding: alpha 128 with 255 over 0 gives (32640 + 127) / 255 = 128.
    result |= ((a * alpha + b * (255 - alpha) + 127) / 255) << shift;
  }
  return result;
}

}  // namespace

Colors DrawnIcon(const IconImage& image, const platform::RECT& rect, const Surface& surface) {
  const Picture colors = image.bitCount <= 8 ? image.indexed.Colors() : image.colors;
  bool alpha = false;
  if (image.bitCount == 32) {
    for (const Rgba& p : colors.pixels) alpha = alpha || p.a != 0;
  }
  const int32_t rectWidth = rect.right - rect.left;
  const int32_t rectHeight = rect.bottom - rect.top;
  Colors expected;
  for (int32_t y = 0; y < surface.Height(); ++y) {
    for (int32_t x = 0; x < surface.Width(); ++x) {
      const COLORREF background = Surface::Background(x, y);
      if (x < rect.left || y < rect.top || x >= rect.right || y >= rect.bottom) {
        expected.push_back(background);
        continue;
      }
      // Takes the nearest image pixel, so a 16-pixel image in a 32-pixel rectangle gives each
      // image pixel two columns.
      const int32_t ix = (x - rect.left) * colors.width / rectWidth;
      const int32_t iy = (y - rect.top) * colors.height / rectHeight;
      const Rgba& p = colors.At(ix, iy);
      const COLORREF color = platform::RGB(p.r, p.g, p.b);
      if (alpha) {
        expected.push_back(Blend(color, background, p.a));
      } else {
        // `transparent` needs an entry for each image pixel here. An unmasked pixel gives 0 XOR
        // colour, which is the colour itself.
        bool masked = image.transparent[static_cast<size_t>(iy) * colors.width + ix];
        expected.push_back(((masked ? background : 0) ^ color) & 0xFFFFFF);
      }
    }
  }
  return expected;
}

}  // namespace tessel::test
