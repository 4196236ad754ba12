#pragma once
// Assembles an 8 or 24-bit device-independent image row by row and delivers it into a TBitmap,
// which takes the image over without a copy.

#include <cstdint>
#include <memory>
#include <span>

#include "tessel/graphics/Bitmap.h"
#include "tessel/platform/Bitmap.h"
#include "tessel/platform/Palette.h"

namespace tessel {

class TDIBWriter {
 public:
  // Only pf8bit and pf24bit are accepted ("Unsupported PixelFormat"); a zero width or height is
  // refused ("Invalid image dimensions"). Nothing is allocated until the first row is asked for.
  // An 8-bit image's colour table is the palette's entries (at most 256), then black.
  TDIBWriter(TBitmap& bitmap, platform::HPALETTE palette, int32_t height, int32_t width,
             TPixelFormat pixelFormat);
  TDIBWriter(const TDIBWriter&) = delete;
  TDIBWriter& operator=(const TDIBWriter&) = delete;

  // Row `row` counted from the top. The caller writes every pixel of every row it asks for and
  // of every row it delivers; the padding behind the pixels is kept zero here.
  std::span<uint8_t> ScanLineOf(int32_t row);
  // Hands the image to the bitmap; nothing when no row was ever asked for. Afterwards the writer
  // has no image and refuses rows ("Image has no DIB").
  void FlushToBitmap();

  int32_t Height() const { return height_; }
  int32_t Width() const { return width_; }

 private:
  void AllocateImage();

  TBitmap& bitmap_;
  platform::HPALETTE palette_;
  int32_t height_;
  int32_t width_;
  uint16_t bitsPerPixel_;
  std::unique_ptr<platform::Bitmap> image_;
  size_t rowBytes_ = 0;
  bool flushed_ = false;
};

}  // namespace tessel
