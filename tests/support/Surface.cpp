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
  platform::SelectObject(dc_.get(), nullptr);
}

COLORREF Surface::Background(int32_t x, int32_t y) {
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

}  // namespace tessel::test
