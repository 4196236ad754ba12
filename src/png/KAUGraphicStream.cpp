#include "png/KAUGraphicStream.h"

#include <new>
#include <utility>

#include "tessel/platform/LastError.h"
#include "tessel/runtime/Exception.h"

namespace tessel {

TKAUCustomGraphicReadStream::TKAUCustomGraphicReadStream() {
  CheckMacBinary = true;
}

TPaletteTable& TKAUCustomGraphicReadStream::PaletteTable() {
  if (!paletteTable_) {
    paletteTable_.reset(new (std::nothrow) TPaletteTable);
    if (!paletteTable_) OutOfMemoryError();
  }
  return *paletteTable_;
}

bool TKAUCustomGraphicReadStream::DoProgress(int32_t percent) {
  if (!bitmap_ || !bitmap_->OnProgress) return false;
  TProgressStage stage = TProgressStage::psRunning;
  if (percent == 0) {
    stage = TProgressStage::psStarting;
  } else if (percent < 1 || percent > 99) {
    stage = TProgressStage::psEnding;
    percent = 100;
  }
  bitmap_->OnProgress(bitmap_, stage, static_cast<uint8_t>(percent), false, platform::RECT{}, {});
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
      reader.paletteTable_.reset();
      if (reader.bitmap_) reader.bitmap_->OnChange = std::move(onChange);
    }
  } cleanUp{*this, savedOnChange};
  Open(source, size);
  Comment.clear();
  PaletteCount = 0;
  ResUnit = 0;
  ResX = 0;
  ResY = 0;
  ReadImage();
}

void TKAUCustomGraphicReadStream::SetupBitmap(bool whole) {
  if (!bitmap_) return;
  bitmap_->AssignHandle(nullptr);
  bitmap_->SetTransparent(false);
  const int32_t bits =
      BitsPerPixel == 1 || BitsPerPixel == 4 || BitsPerPixel == 8 || BitsPerPixel == 32
          ? BitsPerPixel
          : 24;
  std::span<const platform::RGBQUAD> colors;
  if (paletteTable_) colors = std::span(*paletteTable_).first(static_cast<size_t>(PaletteCount));
  if (ImageWidth <= 0 || ImageHeight <= 0) return;
  bitmap_->AssignHandle(CreatePictureSurface(ImageWidth, ImageHeight, bits, colors, whole),
                        paletteTable_ ? PaletteFromTable(colors) : nullptr);
}

std::unique_ptr<platform::Palette> PaletteFromTable(std::span<const platform::RGBQUAD> table) {
  auto palette = std::make_unique<platform::Palette>();
  palette->entries.reserve(table.size());
  for (const platform::RGBQUAD& q : table)
    palette->entries.push_back({q.rgbRed, q.rgbGreen, q.rgbBlue, 0});
  return palette;
}

int32_t BuildGreyRamp(TPaletteTable& table, int32_t depth) {
  int32_t count = 256;
  int32_t step = 1;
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

std::unique_ptr<platform::Bitmap> CreatePictureSurface(int32_t width, int32_t height,
                                                       int32_t bitsPerPixel,
                                                       std::span<const platform::RGBQUAD> colors,
                                                       bool whole) {
  platform::BITMAPINFOHEADER header;
  header.biWidth = width;
  header.biHeight = height;
  header.biBitCount = static_cast<uint16_t>(bitsPerPixel);
  auto surface = platform::CreateDIBSection(
      header, colors, {},
      whole ? platform::DibContents::kOverwritten : platform::DibContents::kZeroed);
  if (!surface) OutOfMemoryError();
  if (whole) platform::ExpectFullWrite(*surface);
  return surface;
}

}  // namespace tessel
