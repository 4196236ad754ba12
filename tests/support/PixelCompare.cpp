/*
 * Turns canvases and decoded pictures into one flat list of COLORREF values, row after row from
 * the top, and compares two such lists as gtest assertion results. SameColors and NearColors
 * differ only in the per-pixel test they hand to CompareColors, which checks the sizes first and
 * then reports up to five differing pixels with their positions.
 */
#include "support/PixelCompare.h"

#include <cstdio>
#include <cstdlib>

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
  // Steps four bytes a pixel and drops alpha; a trailing run shorter than four bytes is skipped.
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

namespace {

template <typename Equal>
::testing::AssertionResult CompareColors(const Colors& actual, const Colors& expected,
                                         int32_t width, Equal equal) {
  if (actual.size() != expected.size()) {
    return ::testing::AssertionFailure()
           << actual.size() << " pixels, expected " << expected.size();
  }
  size_t differing = 0;
  ::testing::AssertionResult result = ::testing::AssertionFailure();
  for (size_t i = 0; i < actual.size(); ++i) {
    if (equal(actual[i], expected[i])) continue;
    // Only the first five mismatches are written out, but every one is counted; the position comes
    // from the flat index, so with width 4 index 9 is (1,2).
    if (differing++ < 5) {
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

}  // namespace

::testing::AssertionResult SameColors(const Colors& actual, const Colors& expected, int32_t width,
                                      int bits) {
  // Keeps the top `bits` bits of each channel: with bits 5, 0xFF << 3 is 0x7F8, cut to 0xF8, so
  // the mask is 0xF8F8F8 and 0x1F matches 0x1A.
  const COLORREF mask = 0x010101u * ((0xFFu << (8 - bits)) & 0xFF);
  return CompareColors(actual, expected, width,
                       [mask](COLORREF a, COLORREF b) { return (a & mask) == (b & mask); });
}

::testing::AssertionResult NearColors(const Colors& actual, const Colors& expected, int32_t width,
                                      int tolerance) {
  return CompareColors(actual, expected, width, [tolerance](COLORREF a, COLORREF b) {
    // Each of the three channels must lie within `tolerance`; with tolerance 1, 0x80 against 0x82
    // fails.
    for (int shift = 0; shift < 24; shift += 8) {
      if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) >
          tolerance) {
        return false;
      }
    }
    return true;
  });
}

}  // namespace tessel::test
