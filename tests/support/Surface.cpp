/*
 * Provides a surface whose bitmap is prefilled from Background and drawn on through a canvas, plus
 * functions that compute what such a surface should hold after plain fills, stretches and tiles.
 * Painted, Stretched and Tiled all start from the same Background, so their results can be
 * compared directly with Surface::Pixels.
 */
#include "support/Surface.h"

#include <stdexcept>

namespace tessel::test {

using platform::COLORREF;

Surface::Surface(int32_t width, int32_t height) {
  platform::BITMAPINFOHEADER header;
  header.biWidth = width;
  header.biHeight = height;
  header.biBitCount = 32;
  bitmap_ = platform::CreateDIBSection(header, {});
  dc_ = platform::CreateCompatibleDC(nullptr);
  if (!bitmap_ || !dc_) throw std::runtime_error("no surface");
  // Bytes go in blue, green, red order; the fourth byte of each pixel is left as created.
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* row = bitmap_->Row(y);
    for (int32_t x = 0; x < width; ++x) {
      COLORREF color = Background(x, y);
      row[4 * x] = platform::GetBValue(color);
      row[4 * x + 1] = platform::GetGValue(color);
      row[4 * x + 2] = platform::GetRValue(color);
    }
  }
  platform::SelectObject(dc_.get(), bitmap_.get());
  canvas_.SetHandle(dc_.get());
}

Surface::~Surface() {
  // Deselects the bitmap so the DC no longer holds it when the members are destroyed.
  platform::SelectObject(dc_.get(), nullptr);
}

COLORREF Surface::Background(int32_t x, int32_t y) {
  // Each channel wraps at 256: at (1,2) red is 48, green 135 and blue 115.
  return platform::RGB(static_cast<uint8_t>(x * 37 + 11), static_cast<uint8_t>(y * 53 + 29),
                       static_cast<uint8_t>(x * y * 7 + 101));
}

COLORREF Surface::Pixel(int32_t x, int32_t y) const {
  return platform::PixelColor(*bitmap_, x, y);
}

Colors Surface::Pixels() const {
  Colors colors;
  for (int32_t y = 0; y < Height(); ++y) {
    for (int32_t x = 0; x < Width(); ++x) colors.push_back(Pixel(x, y));
  }
  return colors;
}

namespace {

bool Inside(const platform::RECT& rect, int32_t x, int32_t y) {
  return x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
}

COLORREF ToColor(const Rgba& p) {
  return platform::RGB(p.r, p.g, p.b);
}

}  // namespace

Colors Painted(int32_t width, int32_t height, const Fills& fills) {
  Colors colors;
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      COLORREF color = Surface::Background(x, y);
      for (const auto& [rect, fill] : fills) {
        // Rectangles exclude their right and bottom edges; a later fill overwrites an earlier one.
        if (Inside(rect, x, y)) color = fill;
      }
      colors.push_back(color);
    }
  }
  return colors;
}

Colors Stretched(int32_t width, int32_t height, const Picture& picture, const platform::RECT& rect,
                 std::optional<Rgba> transparent) {
  const int32_t w = rect.right - rect.left, h = rect.bottom - rect.top;
  Colors colors;
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      COLORREF color = Surface::Background(x, y);
      if (Inside(rect, x, y)) {
        // Nearest pixel by integer scaling: a rect from 10 to 20 with a 5-wide picture maps x 13
        // to 3*5/10 = 1.
        const Rgba& p =
            picture.At((x - rect.left) * picture.width / w, (y - rect.top) * picture.height / h);
        // With no transparent colour given, every pixel inside the rect is painted.
        if (p != transparent) color = ToColor(p);
      }
      colors.push_back(color);
    }
  }
  return colors;
}

Colors Tiled(int32_t width, int32_t height, const Picture& pattern, const platform::RECT& rect) {
  Colors colors;
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      // The pattern is anchored at the surface's origin, not the rect's corner: with a 4-wide
      // pattern and left 6, x 6 takes column 2.
      colors.push_back(Inside(rect, x, y)
                           ? ToColor(pattern.At(x % pattern.width, y % pattern.height))
                           : Surface::Background(x, y));
    }
  }
  return colors;
}

}  // namespace tessel::test
