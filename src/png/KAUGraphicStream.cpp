/*
 * Holds what a picture reader shares with its subclass while one file is parsed. LoadImage resets
 * the header values, opens the source and calls ReadImage. A guard then closes the stream, drops
 * the table and picture and restores the bitmap's OnChange, whether ReadImage returns or throws.
 * After reading the header, the subclass fills PaletteTable and PaletteCount before SetupBitmap,
 * so the picture takes those colours.
 */
#include "png/KAUGraphicStream.h"

#include <new>
#include <utility>

#include "png/BitmapProgress.h"
#include "tessel/runtime/Exception.h"

namespace tessel {

TKAUCustomGraphicReadStream::TKAUCustomGraphicReadStream() {
  CheckMacBinary = true;
}

TPaletteTable& TKAUCustomGraphicReadStream::PaletteTable() {
  if (!paletteTable_) {
    paletteTable_.reset(new (std::nothrow) TPaletteTable);
    // A failed allocation goes to OutOfMemoryError rather than surfacing as std::bad_alloc.
    if (!paletteTable_) OutOfMemoryError();
  }
  return *paletteTable_;
}

bool TKAUCustomGraphicReadStream::DoProgress(int32_t percent) {
  ReportBitmapProgress(bitmap_, percent);
  return false;
}

void TKAUCustomGraphicReadStream::LoadImage(TBitmap* bitmap, TStream& source, int64_t size) {
  bitmap_ = bitmap;
  noBitmap_ = bitmap == nullptr;
  TNotifyEvent savedOnChange;
  if (bitmap) savedOnChange = std::exchange(bitmap->OnChange, nullptr);
  // Runs on every way out, as the clean-up of a failed load must.
  struct CleanUp {
    TKAUCustomGraphicReadStream& reader;
    TNotifyEvent& onChange;
    ~CleanUp() {
      reader.Close();
      // Dropped so that a reused reader starts without an old table or picture.
      reader.paletteTable_.reset();
      reader.picture_.reset();
      if (reader.bitmap_) reader.bitmap_->OnChange = std::move(onChange);
    }
  } cleanUp{*this, savedOnChange};
  // Opened only after the guard exists, so a throwing Open still closes and restores OnChange.
  Open(source, size);
  Comment.clear();
  PaletteCount = 0;
  ResUnit = 0;
  ResX = 0;
  ResY = 0;
  ReadImage();
}

void TKAUCustomGraphicReadStream::SetupBitmap(bool whole) {
  ClearBitmap();
  if (TPictureBuilder* picture = NewPicture(whole)) picture->AssignTo(*bitmap_);
}

void TKAUCustomGraphicReadStream::ClearBitmap() {
  picture_.reset();
  if (!bitmap_) return;
  bitmap_->AssignHandle(nullptr);
  bitmap_->SetTransparent(false);
}

TPictureBuilder* TKAUCustomGraphicReadStream::NewPicture(bool whole) {
  if (!bitmap_ || ImageWidth <= 0 || ImageHeight <= 0) return nullptr;
  // Any other depth, such as 2, 16 or 24, gets a 24-bit picture.
  TPixelFormat format = TPixelFormat::pf24bit;
  if (BitsPerPixel == 1) {
    format = TPixelFormat::pf1bit;
  } else if (BitsPerPixel == 4) {
    format = TPixelFormat::pf4bit;
  } else if (BitsPerPixel == 8) {
    format = TPixelFormat::pf8bit;
  } else if (BitsPerPixel == 32) {
    format = TPixelFormat::pf32bit;
  }
  TPictureOptions options;
  options.contents = whole ? TPixelContents::pcOverwritten : TPixelContents::pcZeroed;
  picture_ = std::make_unique<TPictureBuilder>(format, ImageWidth, ImageHeight, options);
  // Without a table an indexed picture has no colours at all: every pixel shows black.
  std::span<const platform::RGBQUAD> colors;
  // Only the first PaletteCount entries go over, e.g. 16 of the 256 for a 4-bit palette.
  if (paletteTable_) colors = std::span(*paletteTable_).first(static_cast<size_t>(PaletteCount));
  picture_->SetPalette(colors);
  return picture_.get();
}

int32_t BuildGreyRamp(TPaletteTable& table, int32_t depth) {
  int32_t count = 256;
  int32_t step = 1;
  // Depth 2 gives 4 levels 0, 85, 170, 255; depth 8 or any unlisted depth gives all 256 levels in
  // steps of 1.
  if (depth == 1) {
    count = 2;
    step = 255;
  } else if (depth == 2) {
    count = 4;
    step = 85;
  } else if (depth == 4) {
    count = 16;
    step = 17;
  }
  for (int32_t i = 0; i < count; ++i) {
    const auto level = static_cast<uint8_t>(i * step);
    table[static_cast<size_t>(i)] = {level, level, level, 0};
  }
  return count;
}

}  // namespace tessel
