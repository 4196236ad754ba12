#pragma once
// Small bitmaps selected into DCs, for the platform tests.

#include <cstdint>
#include <memory>
#include <vector>

#include "tessel/platform/Bitmap.h"
#include "tessel/platform/DC.h"
#include "tessel/platform/Raster.h"

namespace tessel::platform::testing {

// A DIB section (top-down) selected into its own memory DC.
struct Surface {
  std::unique_ptr<Bitmap> bitmap;
  std::unique_ptr<DC> dc;

  HDC hdc() const { return dc.get(); }
  // Device pixels, whatever mapping the DC has.
  COLORREF At(int32_t x, int32_t y) const { return PixelColor(*bitmap, x, y); }
  // Every pixel, row by row.
  std::vector<COLORREF> Pixels() const {
    std::vector<COLORREF> pixels;
    for (int32_t y = 0; y < bitmap->height; ++y) {
      for (int32_t x = 0; x < bitmap->width; ++x) pixels.push_back(At(x, y));
    }
    return pixels;
  }
  void Fill(const std::vector<COLORREF>& pixels) {
    for (size_t i = 0; i < pixels.size(); ++i) {
      SetPixel(dc.get(), static_cast<int32_t>(i % bitmap->width),
               static_cast<int32_t>(i / bitmap->width), pixels[i]);
    }
  }
};

inline Surface Select(std::unique_ptr<Bitmap> bitmap) {
  Surface s{std::move(bitmap), CreateCompatibleDC(nullptr)};
  SelectObject(s.dc.get(), s.bitmap.get());
  return s;
}

inline Surface MakeSurface(int32_t width, int32_t height, uint16_t bitsPerPixel = 24,
                           std::vector<RGBQUAD> table = {}, std::vector<uint32_t> masks = {}) {
  BITMAPINFOHEADER header;
  header.biWidth = width;
  header.biHeight = -height;
  header.biBitCount = bitsPerPixel;
  header.biCompression = masks.empty() ? BI_RGB : BI_BITFIELDS;
  return Select(CreateDIBSection(header, table, masks));
}

// The plain colours the drawing tests paint with and look for.
inline constexpr COLORREF kWhite = RGB(255, 255, 255);
inline constexpr COLORREF kBlack = RGB(0, 0, 0);
inline constexpr COLORREF kRed = RGB(255, 0, 0);
inline constexpr COLORREF kGreen = RGB(0, 255, 0);
inline constexpr COLORREF kBlue = RGB(0, 0, 255);

// A surface painted white, for drawings to show on.
inline Surface White(int32_t width, int32_t height, uint16_t bitsPerPixel = 24) {
  Surface s = MakeSurface(width, height, bitsPerPixel);
  FillRect(s.hdc(), RECT{0, 0, width, height}, kWhite);
  return s;
}

// A surface holding `pixels` (row by row).
inline Surface MakeFilled(int32_t width, int32_t height, const std::vector<COLORREF>& pixels,
                          uint16_t bitsPerPixel = 24) {
  Surface s = MakeSurface(width, height, bitsPerPixel);
  s.Fill(pixels);
  return s;
}

inline Surface MakeMonochrome(int32_t width, int32_t height, const std::vector<int>& bits) {
  Surface s = Select(CreateBitmap(width, height, 1));
  for (size_t i = 0; i < bits.size(); ++i) {
    SetPixel(s.hdc(), static_cast<int32_t>(i % width), static_cast<int32_t>(i / width),
             bits[i] ? RGB(255, 255, 255) : RGB(0, 0, 0));
  }
  return s;
}

// Deterministic pseudo-random colours from a small palette, so colour keys recur.
inline std::vector<COLORREF> Pattern(int32_t width, int32_t height, uint32_t seed) {
  std::vector<COLORREF> pixels;
  uint32_t state = seed * 2654435761u + 1;
  for (int32_t i = 0; i < width * height; ++i) {
    state = state * 1664525u + 1013904223u;
    uint32_t pick = state >> 28;
    pixels.push_back(pick < 4
                         ? RGB(255, 0, 255)
                         : RGB(static_cast<uint8_t>(pick * 16), static_cast<uint8_t>(state >> 8),
                               static_cast<uint8_t>(state >> 16)));
  }
  return pixels;
}

}  // namespace tessel::platform::testing
