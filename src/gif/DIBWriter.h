#pragma once
// Assembles an 8 or 24-bit device-independent image row by row and delivers it into a TBitmap,
// which takes the image over without a copy.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "tessel/graphics/Bitmap.h"
#include "tessel/graphics/PictureBuilder.h"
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

  // A monochrome transparency mask beside the image, asked for before the first row: its rows
  // start zeroed (bit 1: transparent), and it stays with the writer after the image is delivered.
  void AddMask() { wantMask_ = true; }
  // Mask row `row` counted from the top; the same errors as ScanLineOf.
  std::span<uint8_t> MaskLineOf(int32_t row);
  std::unique_ptr<platform::Bitmap> TakeMask() { return std::move(mask_); }

  int32_t Height() const { return height_; }
  int32_t Width() const { return width_; }

 private:
  void AllocateImage();

  TBitmap& bitmap_;
  platform::HPALETTE palette_;
  int32_t height_;
  int32_t width_;
  TPixelFormat pixelFormat_;
  std::optional<TPictureBuilder> image_;
  std::unique_ptr<platform::Bitmap> mask_;
  size_t rowBytes_ = 0;
  bool flushed_ = false;
  bool wantMask_ = false;
};

}  // namespace tessel
