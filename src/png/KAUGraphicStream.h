#pragma once
// The part of a picture reader that is not about the file format: the target bitmap, its palette
// table and header values, and progress relayed to the bitmap's listener.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "png/KAUStream.h"
#include "tessel/graphics/Bitmap.h"
#include "tessel/graphics/PictureBuilder.h"

namespace tessel {

using TPaletteTable = std::array<platform::RGBQUAD, 256>;

class TKAUCustomGraphicReadStream : public TKAUCustomReadStream {
 public:
  TKAUCustomGraphicReadStream();

  // The one entry point: reads a picture from the source's position. Without a bitmap the data
  // is only parsed. The bitmap's change notices are held back while it is filled.
  void LoadImage(TBitmap* bitmap, TStream& source, int64_t size);

  // The table, made on first request (contents undefined until filled).
  TPaletteTable& PaletteTable();

  std::string Comment;
  int32_t ImageWidth = 0;
  int32_t ImageHeight = 0;
  int32_t BitsPerPixel = 0;
  int32_t BitDepth = 0;
  int32_t PaletteCount = 0;
  uint8_t ResUnit = 0;
  int32_t ResX = 0;
  int32_t ResY = 0;

 protected:
  bool DoProgress(int32_t percent) override;
  virtual void ReadImage() = 0;
  // Empties the bitmap and gives it a picture of the header's format, size and palette.
  // `whole`: the reader will write every byte of every row, so the pixels need not start zeroed.
  virtual void SetupBitmap(bool whole);
  // The parts of SetupBitmap: the bitmap emptied, then (for a header with a size) the picture
  // made, for the caller to add to and hand over.
  void ClearBitmap();
  TPictureBuilder* NewPicture(bool whole);

  TBitmap* Bitmap() const { return bitmap_; }
  bool NoBitmap() const { return noBitmap_; }
  // The picture being filled; null before SetupBitmap, without a bitmap or without a size.
  TPictureBuilder* Picture() const { return picture_.get(); }

 private:
  TBitmap* bitmap_ = nullptr;
  std::unique_ptr<TPaletteTable> paletteTable_;
  std::unique_ptr<TPictureBuilder> picture_;
  bool noBitmap_ = true;
};

// An evenly spaced grey ramp for a depth (1, 2, 4; anything else: 8); answers the entry count.
int32_t BuildGreyRamp(TPaletteTable& table, int32_t depth);

}  // namespace tessel
