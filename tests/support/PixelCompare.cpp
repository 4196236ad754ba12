#include "support/PixelCompare.h"

#include <cstdio>

namespace tessel::test {

using platform::COLORREF;

Colors CanvasPixels(TBitmap& bitmap) {
  Colors colors;
  const int32_t width = bitmap.WidthOf();
  const int32_t height = bitmap.HeightOf();
  colors.reserve(static_cast<size_t>(width) * height);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) colors.push_back(bitmap.Canvas().Pixel(x, y));
  }
  return colors;
}

Colors ColorsOf(const StbPixels& pixels) {
  Colors colors;
  for (size_t i = 0; i + 3 < pixels.rgba.size(); i += 4) {
    colors.push_back(platform::RGB(pixels.rgba[i], pixels.rgba[i + 1], pixels.rgba[i + 2]));
  }
  return colors;
}

Colors ColorsOf(const Picture& picture) {
  Colors colors;
  for (const Rgba& p : picture.pixels) colors.push_back(platform::RGB(p.r, p.g, p.b));
  return colors;
}

::testing::AssertionResult SameColors(const Colors& actual, const Colors& expected, int32_t width,
                                      int bits) {
  if (actual.size() != expected.size()) {
    return ::testing::AssertionFailure()
           << actual.size() << " pixels, expected " << expected.size();
  }
  const COLORREF mask = 0x010101u * ((0xFFu << (8 - bits)) & 0xFF);
  int reported = 0;
  size_t differing = 0;
  ::testing::AssertionResult result = ::testing::AssertionFailure();
  for (size_t i = 0; i < actual.size(); ++i) {
    if ((actual[i] & mask) == (expected[i] & mask)) continue;
    ++differing;
    if (reported++ < 5) {
      char line[96];
      std::snprintf(line, sizeof line, "(%d,%d): 0x%06X, expected 0x%06X; ",
                    static_cast<int>(i % width), static_cast<int>(i / width), actual[i],
                    expected[i]);
      result << line;
    }
  }
  if (differing == 0) return ::testing::AssertionSuccess();
  return result << differing << " of " << actual.size() << " pixels differ";
}

}  // namespace tessel::test
