/*
 * The constructor only checks its arguments. The first ScanLineOf or MaskLineOf call allocates a
 * TPictureBuilder image, with a mask if AddMask came first, and fills an 8-bit image's colour
 * table. FlushToBitmap assigns the image to the bitmap, keeps its mask, and ends the writer's
 * rows.
 */
#include "gif/DIBWriter.h"

#include <algorithm>
#include <array>

#include "gif/GIFException.h"
#include "tessel/runtime/Exception.h"
#include "tessel/runtime/StringTable.h"

namespace tessel {

namespace {

TPixelFormat Accepted(TPixelFormat format) {
  // This runs in the member initializers, so an unsupported format is raised before the
  // constructor body checks the dimensions, which also refuses negative ones.
  if (format != TPixelFormat::pf8bit && format != TPixelFormat::pf24bit)
    RaiseGIFError(gifmsg::kUnsupportedPixelFormat);
  return format;
}

}  // namespace

TDIBWriter::TDIBWriter(TBitmap& bitmap, platform::HPALETTE palette, int32_t height, int32_t width,
                       TPixelFormat pixelFormat)
    : bitmap_(bitmap),
      palette_(palette),
      height_(height),
      width_(width),
      pixelFormat_(Accepted(pixelFormat)) {
  if (width <= 0 || height <= 0) RaiseGIFError(gifmsg::kInvalidDimensions);
}

void TDIBWriter::AllocateImage() {
  // Every row is written before the image is delivered, so the memory need not start zeroed.
  TPictureOptions options;
  options.contents = TPixelContents::pcOverwritten;
  try {
    image_.emplace(pixelFormat_, width_, height_, options);
    if (wantMask_) image_->AddMask(TMaskKind::mkMonochrome);
  } catch (const EOutOfMemory&) {
    // The builder's out-of-memory error is rethrown with the GIF reader's own text.
    throw EOutOfMemory(gifmsg::kDIBOutOfMemory);
  }
  if (pixelFormat_ == TPixelFormat::pf8bit) {
    std::array<platform::PALETTEENTRY, 256> entries{};
    const uint32_t count = palette_ ? platform::GetPaletteEntries(palette_, 0, entries) : 0;
    std::array<platform::RGBQUAD, 256> colors{};
    // Entries past `count` stay zero, so an image without a palette gets an all-black table.
    for (uint32_t i = 0; i < count; ++i)
      colors[i] = {entries[i].peBlue, entries[i].peGreen, entries[i].peRed, 0};
    image_->SetPalette(colors);
  }
  rowBytes_ = image_->PixelBytes();
}

std::span<uint8_t> TDIBWriter::ScanLineOf(int32_t row) {
  if (row < 0 || row >= height_)
    throw EInvalidGraphicOperation(LoadResString(StringId::ScanLineOutOfRange));
  // flushed_ stops allocation after delivery, so the next check raises instead of starting a fresh
  // image.
  if (!image_ && !flushed_) AllocateImage();
  if (!image_) RaiseGIFError(gifmsg::kNoDIB);
  const std::span<uint8_t> line = image_->Row(row);
  // Row covers the whole stored row, and only the bytes after the first rowBytes_ are zeroed. For
  // example, a 12-byte row with rowBytes_ 9 has bytes 9 to 11 cleared and yields a 9-byte span.
  std::fill(line.begin() + static_cast<ptrdiff_t>(rowBytes_), line.end(), uint8_t{0});
  return line.first(rowBytes_);
}

std::span<uint8_t> TDIBWriter::MaskLineOf(int32_t row) {
  if (row < 0 || row >= height_)
    throw EInvalidGraphicOperation(LoadResString(StringId::ScanLineOutOfRange));
  if (!image_ && !flushed_) AllocateImage();
  if (!image_ || !image_->HasMask()) RaiseGIFError(gifmsg::kNoDIB);
  return image_->MaskRow(row);
}

void TDIBWriter::FlushToBitmap() {
  flushed_ = true;
  if (!image_) return;
  image_->AssignTo(bitmap_);
  mask_ = image_->TakeMask();
  image_.reset();
}

}  // namespace tessel
